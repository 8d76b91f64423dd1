#include "iplug/editor/WebViewEditorDelegate.h"

#include "iplug/IPluginBase.h"

#include <algorithm>

namespace iplug {

WebViewEditorDelegate::WebViewEditorDelegate(IPluginBase& plugin)
  : mPlugin(plugin)
  , mEditorWidth(plugin.GetConfig().plugWidth)
  , mEditorHeight(plugin.GetConfig().plugHeight)
{
}

WebViewEditorDelegate::~WebViewEditorDelegate()
{
  mIdleTimer.Stop();
}

void WebViewEditorDelegate::OpenEditor(std::unique_ptr<PlatformWebView> view, double scale)
{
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

void WebViewEditorDelegate::EnqueueParamValueForPage(int paramIdx, double plainValue)
{
  mHostValues.Push({paramIdx, plainValue});
}

// A tick's page calls travel together: one wake-up of the web view for the
// lot rather than one for each.
void WebViewEditorDelegate::OnIdleTick()
{
  EvaluateTogether([this] {
    HostValueQueue::Entry entry;
    while (mHostValues.Pop(entry))
      SendParameterValueToPage(entry.paramIdx, entry.value, false);
    HandleIdle();
  });
}

} // namespace iplug
