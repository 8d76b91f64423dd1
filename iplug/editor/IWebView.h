#pragma once
#include "iplug/editor/PlatformWebView.h"

#include <memory>
#include <string>
#include <string_view>

namespace iplug {

// The editor's web view: owns the platform view while the editor is open,
// sets up every document for the page protocol and drops what is sent while
// no view exists. Used on the editor's thread only.
class IWebView
{
public:
  IWebView() = default;
  virtual ~IWebView() = default;
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  // Takes the platform view, prepares it for the page and then runs the
  // web-view-ready step.
  void OpenWebView(std::unique_ptr<PlatformWebView> view, int x, int y, int width, int height);
  void CloseWebView();
  bool HasWebView() const { return mView != nullptr; }

  void LoadHTML(const char* html);
  void EvaluateJavaScript(const std::string& script);
  void EvaluateTogether(const std::function<void()>& calls);
  void SetWebViewBounds(int x, int y, int width, int height);

  // Reports from the platform view.
  void OnNavigationCompleted(bool succeeded);
  virtual void OnMessageFromWebView(std::string_view json) = 0;

protected:
  virtual void OnWebViewReady() = 0;
  // The page has loaded: its navigation succeeded.
  virtual void OnWebContentLoaded() = 0;

private:
  std::unique_ptr<PlatformWebView> mView;
};

// Added to every document: the page posts its messages through IPlugSendMsg
// into the view's web-message channel (WebView2) or to the script message
// handler named "callback" (WebKit), and the view's own context menu stays
// hidden. WebKit views also get a viewport that the page cannot zoom.
inline constexpr const char* kSendMessageScript =
  "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};";
inline constexpr const char* kWebKitSendMessageScript =
  "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }";
inline constexpr const char* kViewportScript =
  "(function() { var meta = document.createElement('meta'); meta.name = 'viewport'; "
  "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
  "shrink-to-fit=YES, viewport-fit=cover'; document.head.appendChild(meta); })();";
inline constexpr const char* kNoContextMenuScript =
  "document.addEventListener('contextmenu', event => event.preventDefault());"
  "document.addEventListener('contextmenu', event => event.preventDefault());";

} // namespace iplug
