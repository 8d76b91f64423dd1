#pragma once
#include "iplug/editor/EditorScale.h"
#include "iplug/editor/IWebView.h"
#include "iplug/editor/IdleTimer.h"
#include "iplug/editor/PendingPageCalls.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace iplug {

class IPluginBase;

// The editor side of the framework: the page calls that carry values,
// meters and documents into the page, the page-load sequence, the idle tick,
// the dispatcher of the page's messages and the editor's size.
//
// The editor's thread is the one that opened it, the host's UI thread; the
// web view and everything behind it are touched on that thread only. Page
// calls may be made on any thread but the audio thread. Those made on
// another thread wait beside the host's values, which the idle tick passes
// on, and go to the page in the order in which both were made: at the next
// tick, or before the editor thread's own next call if no waiting host
// value came before them. So no two threads ever reach the web view at
// once, and the page hears every thread's calls in the order it made them.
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
  // What the calls made on other threads may hold while they wait: room for
  // the longest call and 8 MiB besides, as much as the web-view helper may
  // leave unread.
  static constexpr size_t kMostWaitingCallBytes = kMaxCallLength + (8u << 20);

  // `plugin` is the parameter store this editor shows; it must outlive the
  // delegate.
  explicit WebViewEditorDelegate(IPluginBase& plugin);
  ~WebViewEditorDelegate() override;

  // Run each time a web view has been created, to load the page into it.
  void SetEditorInitFunc(std::function<void()> func) { mEditorInitFunc = std::move(func); }

  // The editor opens in the given platform view at the size the framework
  // holds, and closes with it, both on the editor's thread. `scale` is the
  // parent window's pixels per page pixel (Windows: its DPI / 96). Above 1
  // the host is asked for the scaled size, which the framework holds until
  // the web view is ready and then divides back to the page's size. Closing
  // drops the calls still waiting for the page.
  void OpenEditor(std::unique_ptr<PlatformWebView> view, double scale = 1.0);
  void CloseEditor();
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  // The size nearest to `size` within the editor's configured limits.
  EditorSize ConstrainEditorSize(EditorSize size) const;
  // The page's resize request, held to the editor's configured limits.
  void ResizeEditorFromPage(int width, int height);

  // Page calls, from any thread but the audio thread.
  void SendParameterValueToPage(int paramIdx, double value, bool normalized);
  void SendControlValueToPage(int ctrlTag, double value);
  void SendControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
  void SendArbitraryMessageToPage(int msgTag, int dataSize, const void* data);
  void SendAllParameterValues();
  void WriteParameterDescription(std::string& text, int paramIdx) const;

  // A host parameter change for the page, once the host has stored the
  // value: from any thread, from several at once (the audio thread too),
  // without a lock. At the next idle tick the page is given the value the
  // parameter holds then.
  void EnqueueParamValueForPage(int paramIdx);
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
  bool EditorIsOpen() const { return mEditorThread.load(std::memory_order_relaxed) != std::thread::id(); }
  bool OnEditorThread() const { return mEditorThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  // Evaluates a call on the editor's thread, after what waits; hands it
  // over from any other.
  void Deliver(std::string call);
  void PassOnPendingCalls();
  std::string ParameterValueCall(int paramIdx, double value, bool normalized) const;

  IPluginBase& mPlugin;
  std::function<void()> mEditorInitFunc;
  int mEditorWidth;
  int mEditorHeight;
  double mOpeningScale = 1.0;
  std::string mTrackName;
  std::atomic<std::thread::id> mEditorThread;
  PendingPageCalls mPendingCalls;
  IdleTimer mIdleTimer{[this] { OnIdleTick(); }};
};

} // namespace iplug
