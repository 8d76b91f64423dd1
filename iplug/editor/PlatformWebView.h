#pragma once
#include <functional>
#include <string>

namespace iplug {

// The engine behind a platform view. The page reaches the plug-in through a
// different channel on each, so each gets its own scripts.
enum class WebEngine { WebView2, WebKit };

// When a script added to every document runs: before the document's own
// scripts, or once the document has been parsed.
enum class ScriptTime { DocumentStart, DocumentEnd };

// The platform's web view inside the host's editor window, as the editor
// uses it. Each platform (or a tool standing in for one) implements it and
// reports back to the IWebView that owns it: completed navigations through
// OnNavigationCompleted and posted page messages through OnMessageFromWebView.
class PlatformWebView
{
public:
  virtual ~PlatformWebView() = default;

  virtual WebEngine Engine() const = 0;
  // Evaluated in every document the view loads from now on, in its main
  // frame, at the given time.
  virtual void AddScriptToEveryDocument(const std::string& script, ScriptTime when) = 0;
  // Shows a zero-terminated UTF-8 text as an HTML document without a base URL.
  virtual void LoadHTML(const char* html) = 0;
  // Evaluates a script in the current document without waiting for it.
  virtual void EvaluateJavaScript(const std::string& script) = 0;
  // Runs `calls`; the scripts they evaluate may travel to the page
  // together, in their order, where that costs the view less.
  virtual void EvaluateTogether(const std::function<void()>& calls) { calls(); }
  virtual void SetBounds(int x, int y, int width, int height) = 0;
};

} // namespace iplug
