#pragma once
#include "iplug/editor/EditorWindow.h"
#include "iplug/vst3/Vst3Api.h"

#include <atomic>
#include <memory>

namespace iplug {

class IPlugVST3;

// The editor's view as a VST3 host holds it: a reference-counted object of
// its own that keeps the plug-in alive while it exists. Between attached and
// removed it may hold the editor window inside the host's parent window,
// driven by the host's run loop (a handler on the window's descriptor and a
// timer for the editor tick) where the host's frame offers one.
//
// A host may attach a second view of the instance before it removes the
// first (some do when they reopen an editor). The page, which has one web
// view, shows in the view attached last: an older view that is still
// attached shows nothing, and gets the page back when every newer one has
// been removed. Removing a view that does not show the page changes nothing
// for the one that does.
class IPlugVST3View
{
public:
  // Starts with the one reference the host receives.
  explicit IPlugVST3View(IPlugVST3& plugin);

  v3_plugin_view** Interface() { return reinterpret_cast<v3_plugin_view**>(&mViewFace); }

  // Asks the host's frame for an editor of this size.
  void RequestResize(int width, int height);

private:
  struct Tables;
  ~IPlugVST3View();

  v3_result QueryInterface(const v3_tuid iid, void** obj);
  uint32_t AddRef();
  uint32_t Release();

  v3_result Attached(void* parent, const char* platformType);
  v3_result Removed();
  v3_result GetSize(v3_view_rect* rect) const;
  v3_result OnSize(const v3_view_rect* rect);
  v3_result SetFrame(v3_plugin_frame** frame);
  v3_result CanResize() const;
  v3_result CheckSizeConstraint(v3_view_rect* rect) const;

  void OpenWindow();
  void CloseWindow();
  void RegisterWithRunLoop();
  void UnregisterFromRunLoop();
  void OnEditorTick();

  vst3::InterfaceFace<IPlugVST3View> mViewFace;
  vst3::InterfaceFace<IPlugVST3View> mEventHandlerFace;
  vst3::InterfaceFace<IPlugVST3View> mTimerFace;
  std::atomic<uint32_t> mRefCount{1};

  IPlugVST3& mPlugin;
  v3_plugin_frame** mFrame = nullptr;
  v3_run_loop** mRunLoop = nullptr;
  bool mEventHandlerRegistered = false;
  // The host's window, from attached to removed.
  void* mParent = nullptr;
  std::unique_ptr<EditorWindow> mWindow;
};

} // namespace iplug
