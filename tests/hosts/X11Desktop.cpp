/*
 * Wraps one Xlib connection, opened in the constructor and closed in the destructor, through which
 * every call goes. Lookups walk the window tree with XQueryTree and decide what is shown from
 * window attributes. Client messages and XTest events act the way a window manager and a user's
 * mouse would. The error handler installed in the constructor swallows X errors, so requests about
 * windows that have gone fail quietly and leave zeroed results.
 */
#include "X11Desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <deque>
#include <stdexcept>

namespace hosttest {

namespace {

// Xlib's own handler ends the process on any error, such as a window that
// went away between two requests.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// IsViewable needs the window and all its ancestors mapped; a failed query counts as not shown.
bool Shown(Display* display, Window window)
{
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// XQueryTree lists children in stacking order, bottom first; the array Xlib returns is copied,
// then freed.
std::vector<Window> Children(Display* display, Window window)
{
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return {};
  std::vector<Window> result(children, children + count);
  if (children)
    XFree(children);
  return result;
}

// An unnamed window gives an empty title; the name is freed whenever Xlib handed one back.
std::string Title(Display* display, Window window)
{
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, window, &name) && name)
    title = name;
  if (name)
    XFree(name);
  return title;
}

} // namespace

X11Desktop::X11Desktop()
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    throw std::runtime_error("cannot open the X display");
  // The handler applies to the whole process, not only to this connection.
  XSetErrorHandler(IgnoreErrors);
}

X11Desktop::~X11Desktop() { XCloseDisplay(mDisplay); }

unsigned long X11Desktop::TopLevel(const std::string& title)
{
  // Only direct children of the root are compared, and the first match in stacking order wins over
  // any later window with the same title.
  for (Window window : Children(mDisplay, DefaultRootWindow(mDisplay)))
    if (Title(mDisplay, window) == title && Shown(mDisplay, window))
      return window;
  return 0;
}

std::vector<std::string> X11Desktop::TopLevelTitles()
{
  std::vector<std::string> titles;
  for (Window window : Children(mDisplay, DefaultRootWindow(mDisplay)))
    if (std::string title = Title(mDisplay, window); !title.empty() && Shown(mDisplay, window))
      titles.push_back(std::move(title));
  return titles;
}

// Breadth first, so a match near `window` wins over a deeper one; `window` itself is never
// compared, only its descendants.
unsigned long X11Desktop::InnerWindowOfSize(unsigned long window, int width, int height)
{
  std::deque<Window> queue{window};
  while (!queue.empty())
  {
    const Window next = queue.front();
    queue.pop_front();
    for (Window child : Children(mDisplay, next))
    {
      XWindowAttributes attributes{};
      // A window placed wholly outside its parent shows nothing, nor do its
      // children (a page the editor keeps out of sight until it is drawn).
      if (!XGetWindowAttributes(mDisplay, child, &attributes) || attributes.map_state != IsViewable ||
          attributes.x + attributes.width <= 0 || attributes.y + attributes.height <= 0)
        continue;
      // A match is returned without looking inside it; a shown window of another size is queued so
      // that its children are searched.
      if (attributes.width == width && attributes.height == height)
        return child;
      queue.push_back(child);
    }
  }
  return 0;
}

std::pair<int, int> X11Desktop::Offset(unsigned long inner, unsigned long outer)
{
  int x = 0, y = 0;
  Window child = 0;
  // A failed translation leaves the result at (0, 0).
  XTranslateCoordinates(mDisplay, inner, outer, 0, 0, &x, &y, &child);
  return {x, y};
}

editorhost::Screenshot X11Desktop::Capture(unsigned long window) { return editorhost::CaptureWindow(mDisplay, window); }

void X11Desktop::AskToClose(unsigned long window)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // WM_DELETE_WINDOW inside WM_PROTOCOLS only asks; the program decides whether to close.
  event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(mDisplay, window, False, NoEventMask, &event);
  // XSync flushes the request and waits for the server, so the event has been sent before this
  // returns.
  XSync(mDisplay, False);
}

void X11Desktop::Click(unsigned long window, int x, int y)
{
  int rootX = 0, rootY = 0;
  Window child = 0;
  // XTest moves the pointer in root coordinates, so the point is translated from `window` to the
  // root first.
  XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
  // Press and release of button 1 follow each other with no delay.
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  XSync(mDisplay, False);
}

unsigned long X11Desktop::FocusHolder()
{
  Window focus = None;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  // PointerRoot is reported as None, which is 0, like no focus at all.
  return focus == PointerRoot ? None : focus;
}

bool X11Desktop::Within(unsigned long window, unsigned long ancestor)
{
  const Window root = DefaultRootWindow(mDisplay);
  // Walks up parent links; reaching the root or a failed query ends with false, so Within(window,
  // Root()) is always false.
  while (window != None && window != root)
  {
    if (window == ancestor)
      return true;
    Window treeRoot = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, window, &treeRoot, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    window = parent;
  }
  return false;
}

void X11Desktop::OfferFocus(unsigned long topLevel)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = topLevel;
  event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // Like AskToClose, but WM_TAKE_FOCUS leaves it to the program to set the focus itself.
  event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_TAKE_FOCUS", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(mDisplay, topLevel, False, NoEventMask, &event);
  XSync(mDisplay, False);
}

unsigned long X11Desktop::Root() { return DefaultRootWindow(mDisplay); }

} // namespace hosttest
