/*
 * Opens the X display and builds three windows: a top-level host window taller than the editor by
 * a fixed strip, the editor's parent at its top, and a 1 by 1 InputOnly window that holds the
 * host's focus. Synthetic clicks, drags and keys go through XTest; most calls end with XSync, so
 * the server has handled them before the call returns. HandleEvents drains the queue, shows each
 * event to the listener and appends the text of key presses the host receives. Captures read a
 * window's pixels back into RGB triples.
 */
#include "X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <stdexcept>

namespace editorhost {

bool Screenshot::Save(const char* path) const
{
  std::FILE* file = std::fopen(path, "wb");
  if (!file)
    return false;
  // The header for a 320 by 200 image reads "P6\n320 200\n255\n"; the raw triples follow.
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  const bool ok = std::fwrite(pixels.data(), sizeof(Rgb), pixels.size(), file) == pixels.size();
  // The file is closed even after a short write; both the write and the close must succeed.
  return std::fclose(file) == 0 && ok;
}

X11Window::X11Window(int width, int height, int x, int y)
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    throw std::runtime_error("cannot open the X display");
  const int screen = DefaultScreen(mDisplay);
  const unsigned long black = BlackPixel(mDisplay, screen);
  // A 300 by 200 editor gives a host window of 300 by 240.
  mHost = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), x, y, unsigned(width),
                              unsigned(height + kHostStripHeight), 0, black, black);
  mWindow = XCreateSimpleWindow(mDisplay, mHost, 0, 0, unsigned(width), unsigned(height), 0, black, black);
  // GTK's hidden focus window: one pixel outside the top-level's corner.
  XSetWindowAttributes attributes{};
  // InputOnly and placed at -1, -1, it can be mapped and focused while drawing nothing.
  mHostFocus = XCreateWindow(mDisplay, mHost, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0,
                             &attributes);
  // StructureNotify lets the loop below see the host's MapNotify; KeyPress is what HandleEvents
  // records.
  XSelectInput(mDisplay, mHost, StructureNotifyMask | KeyPressMask);
  XSelectInput(mDisplay, mHostFocus, KeyPressMask);
  XMapWindow(mDisplay, mWindow);
  XMapWindow(mDisplay, mHostFocus);
  XMapWindow(mDisplay, mHost);
  // Blocks until the host is mapped, since X refuses to focus a window that is not viewable.
  for (XEvent event;;)
  {
    XNextEvent(mDisplay, &event);
    if (event.type == MapNotify && event.xmap.window == mHost)
      break;
  }
  TakeFocus();
}

int X11Window::ConnectionDescriptor() const { return ConnectionNumber(mDisplay); }

bool X11Window::HasQueuedEvents() const { return XQLength(mDisplay) > 0; }

X11Window::~X11Window()
{
  // Destroy sets mHost to zero, so the windows are not destroyed twice.
  if (mHost)
    XDestroyWindow(mDisplay, mHost);
  XCloseDisplay(mDisplay);
}

void X11Window::Destroy()
{
  XDestroyWindow(mDisplay, mHost);
  XSync(mDisplay, False);
  // Destroying the host destroyed its children too, so all three ids are cleared.
  mHost = mWindow = mHostFocus = 0;
}

void X11Window::HandleEvents()
{
  while (XPending(mDisplay) > 0)
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    if (mListener)
      mListener(event);
    char text[8];
    if (event.type == KeyPress)
      mTypedIntoHost.append(text, size_t(XLookupString(&event.xkey, text, sizeof text, nullptr, nullptr)));
  }
}

void X11Window::HandleEventsAfterSync()
{
  XSync(mDisplay, False);
  HandleEvents();
}

void X11Window::Resize(int width, int height)
{
  // The host keeps the strip below the editor at every size.
  XResizeWindow(mDisplay, mHost, unsigned(width), unsigned(height + kHostStripHeight));
  XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
  XSync(mDisplay, False);
}

void X11Window::SetTopLevelShown(bool shown)
{
  if (shown)
    XMapWindow(mDisplay, mHost);
  else
    XUnmapWindow(mDisplay, mHost);
  XSync(mDisplay, False);
}

void X11Window::Size(int& width, int& height) const
{
  XWindowAttributes attributes{};
  // Reads the editor's parent, not the taller host window.
  XGetWindowAttributes(mDisplay, mWindow, &attributes);
  width = attributes.width;
  height = attributes.height;
}

Screenshot CaptureWindow(_XDisplay* display, unsigned long window)
{
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes))
    throw std::runtime_error("no such window");
  Screenshot shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  XImage* image = XGetImage(display, window, 0, 0, unsigned(shot.width), unsigned(shot.height), AllPlanes, ZPixmap);
  if (!image)
    throw std::runtime_error("cannot read the window's pixels");
  shot.pixels.reserve(size_t(shot.width) * size_t(shot.height));
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Red, green and blue are masked out and shifted down by 16, 8 and 0 bits.
      shot.pixels.push_back({uint8_t((pixel & image->red_mask) >> 16), uint8_t((pixel & image->green_mask) >> 8),
                             uint8_t(pixel & image->blue_mask)});
    }
  XDestroyImage(image);
  return shot;
}

Screenshot X11Window::Capture() const { return CaptureWindow(mDisplay, mWindow); }

void X11Window::MovePointer(unsigned long window, int x, int y)
{
  Window child;
  int rootX = 0, rootY = 0;
  // XTest moves the pointer in root coordinates, so window coordinates are translated first.
  XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
  XSync(mDisplay, False);
}

void X11Window::ClickAt(unsigned long window, int x, int y)
{
  MovePointer(window, x, y);
  // Press and release of button 1, the primary button.
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  XSync(mDisplay, False);
}

void X11Window::Click(int x, int y) { ClickAt(mWindow, x, y); }

void X11Window::ClickHost()
{
  int width = 0, height = 0;
  Size(width, height);
  // An editor of 400 by 300 gives a click at 200, 320 in the host, the middle of the strip.
  ClickAt(mHost, width / 2, height + kHostStripHeight / 2);
}

void X11Window::Drag(int fromX, int fromY, int toX, int toY, int steps)
{
  MovePointer(mWindow, fromX, fromY);
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  XSync(mDisplay, False);
  // From 0 to 100 in 4 steps the pointer visits 25, 50, 75 and 100, always ending on the target.
  for (int i = 1; i <= steps; ++i)
    MovePointer(mWindow, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  XSync(mDisplay, False);
}

// Each character's key on the server's keyboard map, with Shift where the
// character is the key's second symbol.
void X11Window::Type(const char* text)
{
  for (const char* c = text; *c; ++c)
  {
    // Tab and newline have their own keysyms; any other ASCII character's keysym equals its code.
    const KeySym symbol = *c == '\t' ? XK_Tab : *c == '\n' ? XK_Return : KeySym(static_cast<unsigned char>(*c));
    const KeyCode key = XKeysymToKeycode(mDisplay, symbol);
    if (key == 0)
      throw std::runtime_error(std::string("no key types '") + *c + "'");
    // Shift is held when the key's first symbol is not the character, as for 'A' on the 'a' key.
    PressKey(key, XkbKeycodeToKeysym(mDisplay, key, 0, 0) != symbol);
  }
  XSync(mDisplay, False);
}

void X11Window::TypeShiftTab()
{
  PressKey(XKeysymToKeycode(mDisplay, XK_Tab), true);
  XSync(mDisplay, False);
}

void X11Window::PressKey(unsigned char keycode, bool shifted)
{
  const KeyCode shift = XKeysymToKeycode(mDisplay, XK_Shift_L);
  if (shifted)
    XTestFakeKeyEvent(mDisplay, shift, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, keycode, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, keycode, False, CurrentTime);
  if (shifted)
    XTestFakeKeyEvent(mDisplay, shift, False, CurrentTime);
}

std::string X11Window::TypedIntoHost()
{
  // Events are drained first, so keys already sent are counted.
  HandleEvents();
  return mTypedIntoHost;
}

void X11Window::TakeFocus()
{
  // RevertToParent hands the focus to the host window if the focus window goes away.
  XSetInputFocus(mDisplay, mHostFocus, RevertToParent, CurrentTime);
  XSync(mDisplay, False);
}

void X11Window::FocusTopLevel()
{
  XSetInputFocus(mDisplay, mHost, RevertToParent, CurrentTime);
  XSync(mDisplay, False);
}

unsigned long X11Window::FocusWindow() const
{
  Window focus = None;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  return focus;
}

bool X11Window::HostHasFocus() const { return FocusWindow() == mHostFocus; }

bool X11Window::EditorHasFocus() const
{
  // Climbs from the focused window towards the root; None and PointerRoot name no window to climb
  // from.
  for (Window window = FocusWindow(); window != None && window != PointerRoot;)
  {
    if (window == mWindow)
      return true;
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // Fails when a window on the way has gone; the focus then counts as outside the editor.
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    // A top-level reached without meeting the editor window means the focus is elsewhere.
    if (parent == root)
      return false;
    window = parent;
  }
  return false;
}

} // namespace editorhost
