/*
 * Implements the editor view a VST3 host holds: static tables route the host's view, event handler
 * and timer calls to the owning IPlugVST3View. The view keeps the plug-in referenced from
 * construction to destruction. Attached and Removed maintain the plug-in's list of attached views
 * so that only the last one attached has a window. OpenWindow always pairs window creation with
 * run-loop registration, and CloseWindow undoes both in reverse order. On hosts whose frame offers
 * a run loop, descriptor readiness and a timer drive the window's events and, when needed, the
 * plug-in's idle tick.
 */
#include "iplug/vst3/IPlugVST3View.h"

#include "iplug/editor/IdleTimer.h"
#include "iplug/vst3/IPlugVST3.h"

#include <cstring>
#include <vector>

namespace iplug {

struct IPlugVST3View::Tables
{
  // Same owner lookup as the plug-in's tables, reading the view from any of its three faces.
  static IPlugVST3View* Self(void* self) { return vst3::OwnerOf<IPlugVST3View>(self); }

  static v3_result V3_API QueryInterface(void* self, const v3_tuid iid, void** obj)
  {
    // A null out-pointer is refused here, so the member writes through obj freely.
    return obj ? Self(self)->QueryInterface(iid, obj) : v3_result(V3_INVALID_ARG);
  }
  static uint32_t V3_API AddRef(void* self) { return Self(self)->AddRef(); }
  static uint32_t V3_API Release(void* self) { return Self(self)->Release(); }

  static v3_result V3_API IsPlatformTypeSupported(void*, const char* type)
  {
    // Only the native platform type string matches; a null type answers V3_FALSE instead of
    // reaching strcmp.
    return type && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_NATIVE) == 0 ? V3_OK : V3_FALSE;
  }
  // Opening the editor window may throw, and an exception must not cross into the host, so it
  // becomes V3_INTERNAL_ERR.
  static v3_result V3_API Attached(void* self, void* parent, const char* type)
  {
    try
    {
      return Self(self)->Attached(parent, type);
    }
    catch (...)
    {
      return V3_INTERNAL_ERR;
    }
  }
  static v3_result V3_API Removed(void* self) { return Self(self)->Removed(); }
  // V3_FALSE reports the event as not handled, leaving wheel input to the host.
  static v3_result V3_API OnWheel(void*, float) { return V3_FALSE; }
  // Shared by key down and key up; both report the key as not handled.
  static v3_result V3_API OnKey(void*, int16_t, int16_t, int16_t) { return V3_FALSE; }
  static v3_result V3_API GetSize(void* self, v3_view_rect* rect) { return Self(self)->GetSize(rect); }
  static v3_result V3_API OnSize(void* self, v3_view_rect* rect) { return Self(self)->OnSize(rect); }
  // Focus changes are acknowledged and ignored.
  static v3_result V3_API OnFocus(void*, v3_bool) { return V3_OK; }
  static v3_result V3_API SetFrame(void* self, v3_plugin_frame** frame) { return Self(self)->SetFrame(frame); }
  static v3_result V3_API CanResize(void* self) { return Self(self)->CanResize(); }
  static v3_result V3_API CheckSizeConstraint(void* self, v3_view_rect* rect)
  {
    return Self(self)->CheckSizeConstraint(rect);
  }

  // Called when the window's descriptor is ready; the check skips the case where no window is
  // open.
  static void V3_API OnFdIsSet(void* self, int)
  {
    if (Self(self)->mWindow)
      Self(self)->mWindow->HandleEvents();
  }
  // Timer callback: pumps window events and possibly the plug-in's idle tick.
  static void V3_API OnTimer(void* self) { Self(self)->OnEditorTick(); }

  static void FillUnknown(v3_funknown& t)
  {
    t.query_interface = QueryInterface;
    t.ref = AddRef;
    t.unref = Release;
  }

  static v3_plugin_view_cpp MakeView()
  {
    v3_plugin_view_cpp t{};
    FillUnknown(t);
    t.view.is_platform_type_supported = IsPlatformTypeSupported;
    t.view.attached = Attached;
    t.view.removed = Removed;
    t.view.on_wheel = OnWheel;
    // Both key entries point at the same do-nothing handler.
    t.view.on_key_down = OnKey;
    t.view.on_key_up = OnKey;
    t.view.get_size = GetSize;
    t.view.on_size = OnSize;
    t.view.on_focus = OnFocus;
    t.view.set_frame = SetFrame;
    t.view.can_resize = CanResize;
    t.view.check_size_constraint = CheckSizeConstraint;
    return t;
  }

  static v3_event_handler_cpp MakeEventHandler()
  {
    v3_event_handler_cpp t{};
    FillUnknown(t);
    // The event handler table holds only the descriptor callback besides the shared three.
    t.handler.on_fd_is_set = OnFdIsSet;
    return t;
  }

  static v3_timer_handler_cpp MakeTimer()
  {
    v3_timer_handler_cpp t{};
    FillUnknown(t);
    t.timer.on_timer = OnTimer;
    return t;
  }

  // Shared by every view; each view's faces only point at these.
  static const v3_plugin_view_cpp kView;
  static const v3_event_handler_cpp kEventHandler;
  static const v3_timer_handler_cpp kTimer;
};

const v3_plugin_view_cpp IPlugVST3View::Tables::kView = MakeView();
const v3_event_handler_cpp IPlugVST3View::Tables::kEventHandler = MakeEventHandler();
const v3_timer_handler_cpp IPlugVST3View::Tables::kTimer = MakeTimer();

// The count starts at one, the reference the host receives.
IPlugVST3View::IPlugVST3View(IPlugVST3& plugin)
  : mViewFace{&Tables::kView, this}
  , mEventHandlerFace{&Tables::kEventHandler, this}
  , mTimerFace{&Tables::kTimer, this}
  , mPlugin(plugin)
{
  // Keeps the plug-in alive for as long as this view exists; the destructor releases it.
  mPlugin.AddRef();
}

IPlugVST3View::~IPlugVST3View()
{
  // Detaches first if the host never called removed; otherwise Removed returns V3_FALSE at once.
  // It runs before the release because it uses the plug-in's list of attached views.
  Removed();
  mPlugin.Release();
}

v3_result IPlugVST3View::QueryInterface(const v3_tuid iid, void** obj)
{
  vst3::InterfaceFace<IPlugVST3View>* face = nullptr;
  // The base interface id maps to the view face, so FUnknown queries get the view itself.
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid))
    face = &mViewFace;
  else if (v3_tuid_match(iid, v3_event_handler_iid))
    face = &mEventHandlerFace;
  else if (v3_tuid_match(iid, v3_timer_handler_iid))
    face = &mTimerFace;
  // Unknown ids clear the out-pointer, so the host never reads a stale value.
  if (!face)
  {
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  // Each interface handed out carries its own reference, which the host later releases.
  AddRef();
  *obj = face;
  return V3_OK;
}

// Relaxed is enough for an increment; no other memory depends on it.
uint32_t IPlugVST3View::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t IPlugVST3View::Release()
{
  // Acquire-release ordering lets the thread that drops the last reference see every write made
  // before other releases.
  const uint32_t remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (remaining == 0)
    delete this;
  return remaining;
}

v3_result IPlugVST3View::Attached(void* parent, const char* platformType)
{
  // Refuses a null parent, a second attach without removal, and any platform type other than
  // native; self is unused by IsPlatformTypeSupported, so nullptr is passed.
  if (!parent || mParent || Tables::IsPlatformTypeSupported(nullptr, platformType) != V3_OK)
    return V3_FALSE;
  std::vector<IPlugVST3View*>& attached = mPlugin.mAttachedViews;
  // Only the last attached view holds a window, so the one that had it closes its window before
  // this view opens its own.
  if (!attached.empty())
    attached.back()->CloseWindow();
  // The parent must be set before OpenWindow, which builds the window inside it.
  mParent = parent;
  attached.push_back(this);
  OpenWindow();
  return V3_OK;
}

v3_result IPlugVST3View::Removed()
{
  // Not attached: nothing to undo, which also makes the destructor's call harmless.
  if (!mParent)
    return V3_FALSE;
  std::vector<IPlugVST3View*>& attached = mPlugin.mAttachedViews;
  // Taken before erasing, since afterwards back() names a different view.
  const bool showsThePage = attached.back() == this;
  std::erase(attached, this);
  mParent = nullptr;
  if (showsThePage)
  {
    CloseWindow();
    // With views A, B and C attached, removing C reopens B's window; removing A while C shows
    // leaves C alone.
    if (!attached.empty())
      attached.back()->OpenWindow();
  }
  return V3_OK;
}

void IPlugVST3View::OpenWindow()
{
  // The window must exist before registration, which reads its event descriptor.
  mWindow = EditorWindow::Open(mPlugin, mParent);
  RegisterWithRunLoop();
}

void IPlugVST3View::CloseWindow()
{
  // Handler and timer are withdrawn from the run loop before the window they service is destroyed.
  UnregisterFromRunLoop();
  mWindow.reset();
}

v3_result IPlugVST3View::GetSize(v3_view_rect* rect) const
{
  if (!rect)
    return V3_INVALID_ARG;
  *rect = {0, 0, mPlugin.GetEditorWidth(), mPlugin.GetEditorHeight()};
  return V3_OK;
}

v3_result IPlugVST3View::OnSize(const v3_view_rect* rect)
{
  if (!rect)
    return V3_INVALID_ARG;
  // Size comes from edges, so {10, 20, 410, 320} gives 400 by 300.
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  if (mWindow)
    mWindow->SetSize(width, height);
  // The plug-in learns the new size even when no window is open.
  mPlugin.HandleWindowResize(width, height);
  return V3_OK;
}

v3_result IPlugVST3View::SetFrame(v3_plugin_frame** frame)
{
  // Stored as given; no reference is taken on the frame here.
  mFrame = frame;
  return V3_OK;
}

v3_result IPlugVST3View::CanResize() const { return mPlugin.GetConfig().plugHostResize ? V3_OK : V3_FALSE; }

v3_result IPlugVST3View::CheckSizeConstraint(v3_view_rect* rect) const
{
  if (!rect)
    return V3_INVALID_ARG;
  // Keeps left and top and moves right and bottom: a request of {10, 10, 510, 410} with an allowed
  // size of 400 by 300 becomes {10, 10, 410, 310}.
  const EditorSize allowed = mPlugin.ConstrainEditorSize({rect->right - rect->left, rect->bottom - rect->top});
  rect->right = rect->left + allowed.width;
  rect->bottom = rect->top + allowed.height;
  return V3_OK;
}

void IPlugVST3View::RequestResize(int width, int height)
{
  // Without a frame the request is dropped.
  if (!mFrame)
    return;
  v3_view_rect rect{0, 0, width, height};
  v3_cpp_obj(mFrame)->resize_view(mFrame, Interface(), &rect);
}

// The run loop is the frame's, as Linux hosts offer it.
void IPlugVST3View::RegisterWithRunLoop()
{
  // Querying the frame returns the run loop with a reference, which UnregisterFromRunLoop
  // releases.
  if (!mFrame || v3_cpp_obj_query_interface(mFrame, v3_run_loop_iid, &mRunLoop) != V3_OK || !mRunLoop)
  {
    // Cleared so UnregisterFromRunLoop returns early for hosts without a run loop.
    mRunLoop = nullptr;
    return;
  }
  const int fd = mWindow->EventDescriptor();
  // The descriptor handler is registered only when the window has a descriptor and the host
  // accepts it; the flag makes unregistration match.
  mEventHandlerRegistered =
    fd >= 0 && v3_cpp_obj(mRunLoop)->register_event_handler(
                 mRunLoop, reinterpret_cast<v3_event_handler**>(&mEventHandlerFace), fd) == V3_OK;
  // The timer is registered even without a descriptor, so window events still get pumped on every
  // tick.
  v3_cpp_obj(mRunLoop)->register_timer(mRunLoop, reinterpret_cast<v3_timer_handler**>(&mTimerFace),
                                       IdleTimer::kIntervalMs);
}

void IPlugVST3View::UnregisterFromRunLoop()
{
  if (!mRunLoop)
    return;
  if (mEventHandlerRegistered)
    v3_cpp_obj(mRunLoop)->unregister_event_handler(mRunLoop,
                                                   reinterpret_cast<v3_event_handler**>(&mEventHandlerFace));
  // Cleared whether or not it was set, so the next registration starts fresh.
  mEventHandlerRegistered = false;
  v3_cpp_obj(mRunLoop)->unregister_timer(mRunLoop, reinterpret_cast<v3_timer_handler**>(&mTimerFace));
  // Balances the reference the query added.
  v3_cpp_obj_unref(mRunLoop);
  mRunLoop = nullptr;
}

// Hosts that miss a descriptor's readiness still get the editor's input
// here; the plug-in's idle tick runs here too unless a run loop of the host
// context already drives it.
void IPlugVST3View::OnEditorTick()
{
  if (!mWindow)
    return;
  mWindow->HandleEvents();
  // The idle tick runs here only if the timer does not tick itself and the plug-in has no run loop
  // of its own driving it.
  if (!IdleTimer::kTicksItself && !mPlugin.mRunLoop)
    mPlugin.GetIdleTimer().Tick();
}

} // namespace iplug
