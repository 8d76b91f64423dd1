/*
 * Creates a VST3 editor view from an edit controller and presents this object to it as the view's
 * plug-in frame, through a static function table whose pointer is the object's first member. The
 * constructor asks the view for X11 support, sets the frame, reads the view's size, resizes the
 * host window to it and attaches the view to the window; any refusal throws. QueryInterface
 * answers for the frame itself and, for the run-loop interface, hands out the shared HostRunLoop,
 * so the view reaches the run loop through its frame. The view's resize requests are recorded,
 * applied to the window and then confirmed to the view.
 */
#include "Vst3EditorFrame.h"

#include <stdexcept>

namespace editorhost {

namespace {

Vst3EditorFrame& Self(void* self) { return *static_cast<Vst3EditorFrame*>(self); }

// The frame answers for itself and for the run loop, as Linux hosts do.
v3_result V3_API QueryInterface(void* self, const v3_tuid iid, void** obj)
{
  // The caller will release what it receives, so the count is raised before the pointer is handed
  // out.
  if (Vst3EditorFrame::Implements(iid))
  {
    ++Self(self).refCount;
    *obj = self;
    return V3_OK;
  }
  if (HostRunLoop::Implements(iid))
  {
    // The run loop keeps its own count, so this raises that count, not the frame's.
    ++Self(self).runLoop.refCount;
    *obj = Self(self).runLoop.Interface();
    return V3_OK;
  }
  *obj = nullptr;
  return V3_NO_INTERFACE;
}

v3_result V3_API ResizeView(void* self, v3_plugin_view** view, v3_view_rect* rect)
{
  Vst3EditorFrame& frame = Self(self);
  if (!view || !rect)
    return V3_INVALID_ARG;
  // A rect from left 10 to right 410 gives a width of 400.
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  frame.resizeRequests.emplace_back(width, height);
  frame.window.Resize(width, height);
  // The window is resized first, so on_size finds the parent already at the new size.
  return frame.pluginCalls.Time("on_size", [&] { return v3_cpp_obj(view)->on_size(view, rect); });
}

// add_ref and release only count; the host owns the frame, so nothing is freed when the count
// drops.
constexpr Vst3EditorFrame::Vtable kVtable{
  {QueryInterface, [](void* self) -> uint32_t { return ++Self(self).refCount; },
   [](void* self) -> uint32_t { return --Self(self).refCount; }},
  {ResizeView},
};

} // namespace

bool Vst3EditorFrame::Implements(const v3_tuid iid)
{
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid);
}

Vst3EditorFrame::Vst3EditorFrame(v3_edit_controller** controller, X11Window& window, HostRunLoop& runLoop)
  : vtable(&kVtable)
  , window(window)
  , runLoop(runLoop)
{
  view = pluginCalls.Time("create_view", [&] { return v3_cpp_obj(controller)->create_view(controller, "editor"); });
  if (!view)
    throw std::runtime_error("the controller made no editor view");
  // Valid because the vtable pointer is the first member, so a pointer to this object is also the
  // frame interface pointer.
  auto** frame = reinterpret_cast<v3_plugin_frame**>(this);
  v3_view_rect size{};
  const bool setUp = pluginCalls.Time("the view's set-up", [&] {
    // The && chain stops at the first refusal, so set_frame and get_size are not called on a view
    // without X11 support.
    return v3_cpp_obj(view)->is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_X11) == V3_OK &&
           v3_cpp_obj(view)->set_frame(view, frame) == V3_OK && v3_cpp_obj(view)->get_size(view, &size) == V3_OK;
  });
  if (!setUp)
    throw std::runtime_error("the editor view refused the set-up");
  // The window gets the view's size before attached, so the view is attached to a parent of its
  // own size.
  window.Resize(size.right - size.left, size.bottom - size.top);
  if (pluginCalls.Time("attached", [&] {
        return v3_cpp_obj(view)->attached(view, window.ParentHandle(), V3_VIEW_PLATFORM_TYPE_X11);
      }) != V3_OK)
    throw std::runtime_error("the editor view refused the window");
}

Vst3EditorFrame::~Vst3EditorFrame()
{
  // Removed first, then the frame is cleared and the reference dropped, so the view never reaches
  // a frame after it is released.
  v3_cpp_obj(view)->removed(view);
  v3_cpp_obj(view)->set_frame(view, nullptr);
  v3_cpp_obj_unref(view);
}

} // namespace editorhost
