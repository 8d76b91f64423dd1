/*
 * Opens the X display at construction and replaces the process-wide Xlib error handler with one
 * that ignores every error, so asking about a window that has vanished yields a failed call rather
 * than Xlib's default handler ending the process. Holder reads the current input focus. Within
 * climbs the parent chain by XQueryTree. Offer sends a top-level window the WM_PROTOCOLS client
 * message carrying WM_TAKE_FOCUS. Root returns the default screen's root. All of them share the
 * one display connection, which the destructor closes.
 */
#include "X11Focus.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace hosttest {

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

X11Focus::X11Focus()
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    throw std::runtime_error("cannot open the X display");
  // The handler is global to the process, so it covers every display connection, not just this
  // one.
  XSetErrorHandler(IgnoreErrors);
}

X11Focus::~X11Focus() { XCloseDisplay(mDisplay); }

unsigned long X11Focus::Holder()
{
  Window focus = None;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  // PointerRoot means the focus follows the pointer; it is reported as None, like having no focus.
  return focus == PointerRoot ? None : focus;
}

bool X11Focus::Within(unsigned long window, unsigned long ancestor)
{
  const Window root = DefaultRootWindow(mDisplay);
  // The root itself is never matched, so Within(w, Root()) gives false.
  while (window != None && window != root)
  {
    if (window == ancestor)
      return true;
    Window treeRoot = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    // On a vanished window the query fails, and the ignoring handler turns that into this false.
    if (!XQueryTree(mDisplay, window, &treeRoot, &parent, &children, &count))
      return false;
    // Xlib allocates the child list, so it must be freed even though only the parent is used.
    if (children)
      XFree(children);
    window = parent;
  }
  return false;
}

void X11Focus::Offer(unsigned long topLevel)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = topLevel;
  event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_TAKE_FOCUS", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(mDisplay, topLevel, False, NoEventMask, &event);
  // Flushes and waits for the server, so the event has gone out before Offer returns.
  XSync(mDisplay, False);
}

unsigned long X11Focus::Root() { return DefaultRootWindow(mDisplay); }

} // namespace hosttest
