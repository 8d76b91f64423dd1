#pragma once
#include "iplug/PlatformWebView.h"

#include <memory>
#include <string>
#include <string_view>

namespace iplug {

// The editor's web view: owns the platform view while the editor is open,
// sets up every document for the page protocol and drops what is sent while
// no view exists.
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
// into the view's web-message channel, and the view's own context menu stays
// hidden.
inline constexpr const char* kSendMessageScript =
  "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};";
inline constexpr const char* kNoContextMenuScript =
  "document.addEventListener('contextmenu', event => event.preventDefault());"
  "document.addEventListener('contextmenu', event => event.preventDefault());";

} // namespace iplug
