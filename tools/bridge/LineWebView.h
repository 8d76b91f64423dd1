#pragma once
#include "iplug/editor/PlatformWebView.h"

#include <cstdio>
#include <string>

namespace tavrel::bridge {

// Writes one line per web-view operation, for the browser driver that shows
// the page: a word, a blank and the operation's argument ("script", "html"
// and "eval" with a JSON string, "bounds" with four integers).
class LineWebView : public iplug::PlatformWebView
{
public:
  explicit LineWebView(std::FILE* out) : mOut(out) {}

  // The browser driver stands in for WebView2's web-message channel.
  iplug::WebEngine Engine() const override { return iplug::WebEngine::WebView2; }
  void AddScriptToEveryDocument(const std::string& script, iplug::ScriptTime when) override;
  void LoadHTML(const char* html) override;
  void EvaluateJavaScript(const std::string& script) override;
  void SetBounds(int x, int y, int width, int height) override;

private:
  std::FILE* mOut;
};

// One line on `out`, flushed at once.
void WriteLine(std::FILE* out, const std::string& word, const std::string& argument);

// `text` as a JSON string on one line.
std::string JsonString(const std::string& text);

} // namespace tavrel::bridge
