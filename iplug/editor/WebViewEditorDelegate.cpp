#include "iplug/editor/WebViewEditorDelegate.h"

#include "iplug/IPluginBase.h"
#include "iplug/editor/EditorWindow.h"

#include <algorithm>

namespace iplug {

WebViewEditorDelegate::WebViewEditorDelegate(IPluginBase& plugin)
  : mPlugin(plugin)
  , mEditorWidth(plugin.GetConfig().plugWidth)
  , mEditorHeight(plugin.GetConfig().plugHeight)
  , mPendingCalls(kMostWaitingCallBytes, plugin.NParams())
{
}

WebViewEditorDelegate::~WebViewEditorDelegate()
{
  mIdleTimer.Stop();
  EditorWindow::EndLeftoversOf(*this);
}

void WebViewEditorDelegate::OpenEditor(std::unique_ptr<PlatformWebView> view, double scale)
{
  mEditorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  mPendingCalls.Open();
  mOpeningScale = scale;
  const EditorSize scaled = ScaleEditorSize({mEditorWidth, mEditorHeight}, scale);
  if (scale > 1.0)
  {
    // Held before the host hears of it, so a host that asks for the size
    // while it resizes gets the one it was asked for.
    mEditorWidth = scaled.width;
    mEditorHeight = scaled.height;
    ResizeHostEditorWindow(scaled.width, scaled.height);
  }
  OpenWebView(std::move(view), 0, 0, scaled.width, scaled.height);
}

// Calls handed over from now on are dropped, so none can reach the view
// once it is gone.
void WebViewEditorDelegate::CloseEditor()
{
  mPendingCalls.Close();
  mEditorThread.store(std::thread::id(), std::memory_order_relaxed);
  CloseWebView();
}

void WebViewEditorDelegate::OnWebViewReady()
{
  if (mOpeningScale > 1.0)
  {
    const EditorSize logical = UnscaleEditorSize({mEditorWidth, mEditorHeight}, mOpeningScale);
    mEditorWidth = logical.width;
    mEditorHeight = logical.height;
  }
  if (mEditorInitFunc)
    mEditorInitFunc();
}

void WebViewEditorDelegate::OnWebContentLoaded()
{
  for (int i = 0; i < mPlugin.NParams(); ++i)
  {
    std::string description;
    WriteParameterDescription(description, i);
    SendControlMessageToPage(i, kParamDescriptionMsgTag, int(description.size()), description.data());
  }
  HandleEditorOpen();
}

EditorSize WebViewEditorDelegate::ConstrainEditorSize(EditorSize size) const
{
  const Config& config = mPlugin.GetConfig();
  return {std::clamp(size.width, std::min(config.plugMinWidth, config.plugMaxWidth),
                     std::max(config.plugMinWidth, config.plugMaxWidth)),
          std::clamp(size.height, std::min(config.plugMinHeight, config.plugMaxHeight),
                     std::max(config.plugMinHeight, config.plugMaxHeight))};
}

// The page asks for any size it likes; the web view and the host only ever
// see one within the editor's configured limits.
void WebViewEditorDelegate::ResizeEditorFromPage(int width, int height)
{
  const EditorSize allowed = ConstrainEditorSize({width, height});
  SetWebViewBounds(0, 0, allowed.width, allowed.height);
  if (allowed.width != mEditorWidth || allowed.height != mEditorHeight)
  {
    ResizeHostEditorWindow(allowed.width, allowed.height);
    mEditorWidth = allowed.width;
    mEditorHeight = allowed.height;
  }
}

void WebViewEditorDelegate::ResizeHostEditorWindow(int, int) {}

void WebViewEditorDelegate::EnqueueParamValueForPage(int paramIdx) { mPendingCalls.PushHostValue(paramIdx); }

// A tick's page calls travel together: one wake-up of the web view for the
// lot rather than one for each. A tick on another thread than the editor's
// (or with the editor closed) hands its calls over (or drops them).
void WebViewEditorDelegate::OnIdleTick()
{
  const auto tick = [this] {
    PassOnPendingCalls();
    HandleIdle();
  };
  if (OnEditorThread())
    EvaluateTogether(tick);
  else
    tick();
}

} // namespace iplug
