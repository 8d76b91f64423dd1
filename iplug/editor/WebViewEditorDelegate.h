#pragma once
#include "iplug/editor/EditorScale.h"
#include "iplug/editor/HostValueQueue.h"
#include "iplug/editor/IWebView.h"
#include "iplug/editor/IdleTimer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace iplug {

class IPluginBase;

// The editor side of the framework: the page calls that carry values,
// meters and documents into the page, the page-load sequence, the idle tick,
// the dispatcher of the page's messages and the editor's size.
class WebViewEditorDelegate : public IWebView
{
public:
  // Page calls of this many characters or more are not delivered. The
  // longest call is the user preset list, one name per preset file: this
  // holds 20,000 names of 251 characters (the most a 255-character file name
  // leaves before ".fxp") twice over, and over 350,000 of 30 characters.
  static constexpr size_t kMaxCallLength = 16 * 1024 * 1024;
  // The message tag under which the page receives parameter descriptions.
  static constexpr int kParamDescriptionMsgTag = -1;

  // `plugin` is the parameter store this editor shows; it must outlive the
  // delegate.
  explicit WebViewEditorDelegate(IPluginBase& plugin);
  ~WebViewEditorDelegate() override;

  // Run each time a web view has been created, to load the page into it.
  void SetEditorInitFunc(std::function<void()> func) { mEditorInitFunc = std::move(func); }

  // The editor opens in the given platform view at the size the framework
  // holds, and closes with it. `scale` is the parent window's pixels per
  // page pixel (Windows: its DPI / 96). Above 1 the host is asked for the
  // scaled size, which the framework holds until the web view is ready and
  // then divides back to the page's size.
  void OpenEditor(std::unique_ptr<PlatformWebView> view, double scale = 1.0);
  void CloseEditor() { CloseWebView(); }
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  // The size nearest to `size` within the editor's configured limits.
  EditorSize ConstrainEditorSize(EditorSize size) const;
  // The page's resize request, held to the editor's configured limits.
  void ResizeEditorFromPage(int width, int height);

  // Page calls.
  void SendParameterValueToPage(int paramIdx, double value, bool normalized);
  void SendControlValueToPage(int ctrlTag, double value);
  void SendControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
  void SendArbitraryMessageToPage(int msgTag, int dataSize, const void* data);
  void SendAllParameterValues();
  void WriteParameterDescription(std::string& text, int paramIdx) const;

  // Host parameter changes for the page, passed on at the next idle tick.
  void EnqueueParamValueForPage(int paramIdx, double plainValue);
  IdleTimer& GetIdleTimer() { return mIdleTimer; }

  // Page messages.
  void DispatchPageMessage(std::string_view json);
  void OnMessageFromWebView(std::string_view json) override { DispatchPageMessage(json); }
  void SetParameterFromPage(int paramIdx, double normalizedValue);

  // The host's name for the track holding the instance; "" until the host
  // gives one.
  void SetTrackName(std::string name) { mTrackName = std::move(name); }
  const std::string& GetTrackName() const { return mTrackName; }

  // What the plug-in base provides.
  virtual void HandleEditorOpen() = 0;
  virtual void HandleIdle() = 0;
  virtual bool HandlePageMessage(int msgTag, int ctrlTag, int dataSize, const void* data) = 0;
  virtual void SetParameterFromPlugin(int paramIdx, double normalizedValue) = 0;
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  // Asks the host for an editor window of this size; formats that can, do.
  virtual void ResizeHostEditorWindow(int width, int height);

protected:
  void OnWebViewReady() override;
  void OnWebContentLoaded() override;

private:
  void OnIdleTick();
  void EvaluateCall(const char* format, ...) __attribute__((format(printf, 2, 3)));

  IPluginBase& mPlugin;
  std::function<void()> mEditorInitFunc;
  int mEditorWidth;
  int mEditorHeight;
  double mOpeningScale = 1.0;
  std::string mTrackName;
  HostValueQueue mHostValues;
  IdleTimer mIdleTimer{[this] { OnIdleTick(); }};
};

} // namespace iplug
