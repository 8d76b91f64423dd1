#pragma once

// Xlib stays out of this header.
struct _XDisplay;

namespace hosttest {

// The X input focus on the display named by $DISPLAY, read and offered as a
// window manager does it. Windows may vanish at any moment; asking about
// one that has gone gives 0 or false.
class X11Focus
{
public:
  X11Focus();
  ~X11Focus();
  X11Focus(const X11Focus&) = delete;
  X11Focus& operator=(const X11Focus&) = delete;

  // The window that has the focus, or 0 for none or the pointer's root.
  unsigned long Holder();
  // Whether `window` is `ancestor` or lies inside it.
  bool Within(unsigned long window, unsigned long ancestor);
  // What a window manager sends a top-level window that is to take the
  // focus itself (WM_TAKE_FOCUS), as when a user raises it.
  void Offer(unsigned long topLevel);
  // The root window, for a picture of the whole screen.
  unsigned long Root();

private:
  _XDisplay* mDisplay = nullptr;
};

} // namespace hosttest
