#pragma once
#include "iplug/editor/HelperProcess.h"
#include "iplug/editor/PlatformWebView.h"

#include <string_view>

namespace iplug {

// The platform web view on Linux: a WebKitGTK view in the web-view helper
// program, driven with the lines of WebViewHelperProtocol.h. What the page
// posts and how its navigations end come back through the editor window
// that reads the helper's output.
class HelperWebView : public PlatformWebView
{
public:
  explicit HelperWebView(HelperProcess& helper) : mHelper(helper) {}

  WebEngine Engine() const override { return WebEngine::WebKit; }
  void AddScriptToEveryDocument(const std::string& script, ScriptTime when) override;
  void LoadHTML(const char* html) override;
  void EvaluateJavaScript(const std::string& script) override;
  void EvaluateTogether(const std::function<void()>& calls) override;
  void SetBounds(int x, int y, int width, int height) override;

private:
  void Send(const char* word, std::string_view text);

  HelperProcess& mHelper;
};

} // namespace iplug
