#pragma once
#include "HeldTime.h"
#include "HostRunLoop.h"
#include "X11Window.h"

#include <travesty/edit_controller.h>
#include <travesty/view.h>

#include <utility>
#include <vector>

namespace editorhost {

// A VST3 editor view open in the host's window: the view is created from
// the controller, given this frame (which offers the run loop), sized and
// attached to the window; the destructor removes and releases it. Resize
// requests from the view resize the window and are kept.
class Vst3EditorFrame
{
public:
  Vst3EditorFrame(v3_edit_controller** controller, X11Window& window, HostRunLoop& runLoop);
  ~Vst3EditorFrame();
  Vst3EditorFrame(const Vst3EditorFrame&) = delete;
  Vst3EditorFrame& operator=(const Vst3EditorFrame&) = delete;

  static bool Implements(const v3_tuid iid);

  // The host hands this object to the view as its frame interface, so the
  // function table comes first.
  struct Vtable
  {
    v3_funknown unknown;
    v3_plugin_frame frame;
  };
  const Vtable* vtable;
  uint32_t refCount = 1;
  X11Window& window;
  HostRunLoop& runLoop;
  v3_plugin_view** view = nullptr;
  std::vector<std::pair<int, int>> resizeRequests;
  // The calls into the view but for its removal, which its callers time
  // themselves.
  LongestCall pluginCalls;
};

} // namespace editorhost
