#include "ClickToFocus.h"

#include "iplug/editor/XEmbedMessages.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

using namespace iplug::xembed;

// Errors of windows that went away meanwhile are no failure here.
class IgnoredErrors
{
public:
  explicit IgnoredErrors(GdkDisplay* display) : mDisplay(display) { gdk_x11_display_error_trap_push(display); }
  ~IgnoredErrors() { gdk_x11_display_error_trap_pop_ignored(mDisplay); }
  IgnoredErrors(const IgnoredErrors&) = delete;
  IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
  GdkDisplay* mDisplay;
};

// Whether `window` is `ancestor` or lies inside it.
bool IsWithin(Display* display, Window window, Window ancestor)
{
  while (window != None)
  {
    if (window == ancestor)
      return true;
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    window = window == root ? None : parent;
  }
  return false;
}

} // namespace

ClickToFocus::ClickToFocus(GtkPlug* plug)
  : mDisplay(gtk_widget_get_display(GTK_WIDGET(plug)))
  , mPlugWindow(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(plug))))
{
  Watch();
  mPressInPage = std::make_unique<FocusOnPress>(DisplayString(GDK_DISPLAY_XDISPLAY(mDisplay)), mPlugWindow);
}

ClickToFocus::~ClickToFocus()
{
  // No press moves the focus from here on.
  const std::optional<FocusOnPress::Holder> taken = mPressInPage->TakenFrom();
  mPressInPage.reset();
  if (taken && HoldsFocus())
    GiveBack(*taken, CurrentTime);
  gdk_display_flush(mDisplay);
  if (mWatchSource)
    g_source_remove(mWatchSource);
  if (mWatch)
    XCloseDisplay(mWatch);
}

// Raw button presses come from every window, whoever has grabbed the
// pointer; focus changes of the plug come whoever caused them.
void ClickToFocus::Watch()
{
  mWatch = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(mDisplay)));
  int event = 0, error = 0, major = 2, minor = 2;
  if (!mWatch || !XQueryExtension(mWatch, "XInputExtension", &mInputOpcode, &event, &error) ||
      XIQueryVersion(mWatch, &major, &minor) != Success)
    return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(mWatch, DefaultRootWindow(mWatch), &mask, 1);
  XSelectInput(mWatch, mPlugWindow, FocusChangeMask);
  XFlush(mWatch);
  mWatchSource = g_unix_fd_add(ConnectionNumber(mWatch), G_IO_IN, OnWatchReadable, this);
}

gboolean ClickToFocus::OnWatchReadable(gint, GIOCondition, gpointer self)
{
  auto& focus = *static_cast<ClickToFocus*>(self);
  while (XPending(focus.mWatch) > 0)
  {
    XEvent event;
    XNextEvent(focus.mWatch, &event);
    // The start and end of a grab move no focus. After any other change,
    // whatever its kind, the plug is told anew where keys go: a host that
    // presents its own window moves the focus to an ancestor of the page,
    // and while the pointer rests on the page what is typed still reaches
    // it (the pointer's comings and goings then count as focus changes).
    if (event.type == FocusIn || event.type == FocusOut)
    {
      if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
        focus.TellPlug(focus.KeysReachPlug());
      continue;
    }
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != focus.mInputOpcode ||
        !XGetEventData(focus.mWatch, &cookie))
      continue;
    if (cookie.evtype == XI_RawButtonPress)
      focus.PressAnywhere(static_cast<XIRawEvent*>(cookie.data)->time);
    XFreeEventData(focus.mWatch, &cookie);
  }
  return G_SOURCE_CONTINUE;
}

void ClickToFocus::PressAnywhere(unsigned long time)
{
  const std::optional<FocusOnPress::Holder> taken = mPressInPage->TakenFrom();
  if (!taken || PointerIsOverOurs())
    return;
  mPressInPage->Forget();
  if (HoldsFocus())
    GiveBack(*taken, time);
}

bool ClickToFocus::HoldsFocus()
{
  IgnoredErrors ignored(mDisplay);
  Window focus = None;
  int revert = RevertToParent;
  XGetInputFocus(GDK_DISPLAY_XDISPLAY(mDisplay), &focus, &revert);
  return focus == mPlugWindow;
}

// X hands a key to the focus window, or to the window under the pointer
// when that lies inside the focus window, or when the focus follows the
// pointer.
bool ClickToFocus::KeysReachPlug()
{
  Display* display = GDK_DISPLAY_XDISPLAY(mDisplay);
  IgnoredErrors ignored(mDisplay);
  Window focus = None;
  int revert = RevertToParent;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None)
    return false;
  if (focus != PointerRoot && IsWithin(display, focus, mPlugWindow))
    return true;
  return (focus == PointerRoot || IsWithin(display, mPlugWindow, focus)) && PointerIsOverPlug();
}

// The press is ours when it is over a window of this program (the page, or
// a menu it popped up), not one of the host's.
bool ClickToFocus::PointerIsOverOurs()
{
  return PointerIsOver([this](unsigned long window) {
    GdkWindow* ours = gdk_x11_window_lookup_for_display(mDisplay, window);
    return ours && gdk_window_get_window_type(ours) != GDK_WINDOW_FOREIGN;
  });
}

bool ClickToFocus::PointerIsOverPlug()
{
  return PointerIsOver([this](unsigned long window) { return window == mPlugWindow; });
}

bool ClickToFocus::PointerIsOver(const std::function<bool(unsigned long)>& wanted)
{
  Display* display = GDK_DISPLAY_XDISPLAY(mDisplay);
  IgnoredErrors ignored(mDisplay);
  Window window = DefaultRootWindow(display);
  for (;;)
  {
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &buttons) || child == None)
      return false;
    if (wanted(child))
      return true;
    window = child;
  }
}

void ClickToFocus::GiveBack(const FocusOnPress::Holder& holder, unsigned long time)
{
  IgnoredErrors ignored(mDisplay);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(mDisplay), holder.window, holder.revertTo, time);
}

void ClickToFocus::TellPlug(bool focused)
{
  Display* display = GDK_DISPLAY_XDISPLAY(mDisplay);
  IgnoredErrors ignored(mDisplay);
  const long gained[] = {kWindowActivate, kFocusIn};
  const long lost[] = {kFocusOut, kWindowDeactivate};
  for (const long message : focused ? gained : lost)
  {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = mPlugWindow;
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(mDisplay, "_XEMBED");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = kFocusCurrent;
    XSendEvent(display, mPlugWindow, False, NoEventMask, &event);
  }
  gdk_display_flush(mDisplay);
}
