/*
 * Watches a window of another program through an event filter on the toolkit's own X connection.
 * WatchChain selects structure events on each ancestor, OnEvent rechecks when a chain window is
 * mapped or unmapped and rebuilds the chain first on reparent or destroy, and Check calls
 * `onChange` only when the state differs.
 */
#include "Viewability.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>

#include <algorithm>

Viewability::Viewability(GdkDisplay* display, unsigned long window, std::function<void(bool)> onChange)
  : mDisplay(display)
  , mWindow(window)
  , mOnChange(std::move(onChange))
{
  gdk_window_add_filter(nullptr, OnEvent, this);
  WatchChain();
  // `mViewable` starts true, so the constructor calls `onChange` only when the window is already
  // hidden.
  Check();
}

Viewability::~Viewability() { gdk_window_remove_filter(nullptr, OnEvent, this); }

GdkFilterReturn Viewability::OnEvent(GdkXEvent* xevent, GdkEvent*, gpointer self)
{
  auto& viewability = *static_cast<Viewability*>(self);
  const XEvent& event = *static_cast<XEvent*>(xevent);
  const auto inChain = [&](unsigned long window) {
    return std::find(viewability.mChain.begin(), viewability.mChain.end(), window) != viewability.mChain.end();
  };
  switch (event.type)
  {
  case MapNotify:
  case UnmapNotify:
    if (inChain(event.xany.window))
      viewability.Check();
    break;
  case ReparentNotify:
  case DestroyNotify:
    if (inChain(event.xany.window))
    {
      // A reparented or destroyed window means different ancestors, so the chain is rebuilt before
      // checking.
      viewability.WatchChain();
      viewability.Check();
    }
    break;
  default:
    break;
  }
  return GDK_FILTER_CONTINUE;
}

// Adds structure events to whatever this program already selects on each
// window from the watched one up to the root's child. Windows that went away
// meanwhile end the chain there.
void Viewability::WatchChain()
{
  Display* display = GDK_DISPLAY_XDISPLAY(mDisplay);
  // Another program's windows can vanish between these requests; their errors are swallowed.
  gdk_x11_display_error_trap_push(mDisplay);
  mChain.clear();
  for (Window window = mWindow; window != None;)
  {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
      break;
    // `your_event_mask` is this client's own selection, so adding to it keeps what the toolkit
    // already selected.
    XSelectInput(display, window, attributes.your_event_mask | StructureNotifyMask);
    mChain.push_back(window);
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
      break;
    if (children)
      XFree(children);
    window = parent == root ? None : parent;
  }
  gdk_x11_display_error_trap_pop_ignored(mDisplay);
}

void Viewability::Check()
{
  gdk_x11_display_error_trap_push(mDisplay);
  XWindowAttributes attributes{};
  // A window that no longer exists counts as not viewable.
  const bool viewable = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(mDisplay), mWindow, &attributes) &&
                        attributes.map_state == IsViewable;
  gdk_x11_display_error_trap_pop_ignored(mDisplay);
  if (viewable == mViewable)
    return;
  mViewable = viewable;
  mOnChange(viewable);
}
