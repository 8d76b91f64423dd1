/*
 * Takes the first window created inside the editor's parent as an XEmbed client, hearing of it
 * through SubstructureNotify events that X11Window hands to Handle from HandleEvents. In strict
 * mode it checks the window's _XEMBED_INFO first, under a scoped X error handler, and records a
 * refusal instead of embedding. Once the client has the focus, key events arriving at the host's
 * focus window are resent to the client. The destructor removes the listener, so no events reach a
 * destroyed embedder.
 */
#include "XEmbedEmbedder.h"

#include <X11/Xlib.h>

namespace editorhost {

namespace {

// XEmbed messages.
constexpr long kEmbeddedNotify = 0;
constexpr long kWindowActivate = 1;
constexpr long kRequestFocus = 3;
constexpr long kFocusIn = 4;
constexpr long kFocusCurrent = 0;
// The flag of _XEMBED_INFO that asks the embedder to map the window.
constexpr unsigned long kMapped = 1;

// While it lives, an X error of this process's requests is noted rather
// than ending the process, as Xlib's own handler does.
class NotedErrors
{
public:
  // Syncing first keeps errors of earlier requests out of this scope.
  explicit NotedErrors(Display* display) : mDisplay(display)
  {
    XSync(mDisplay, False);
    sFailed = false;
    // Xlib's handler takes no context, so the flag is a static member and the lambda captures
    // nothing.
    mPrevious = XSetErrorHandler([](Display*, XErrorEvent*) {
      sFailed = true;
      return 0;
    });
  }
  ~NotedErrors() { XSetErrorHandler(mPrevious); }
  NotedErrors(const NotedErrors&) = delete;
  NotedErrors& operator=(const NotedErrors&) = delete;

  bool Failed()
  {
    // The round trip makes errors from requests sent so far arrive before the flag is read.
    XSync(mDisplay, False);
    return sFailed;
  }

private:
  static inline bool sFailed = false;
  Display* mDisplay;
  XErrorHandler mPrevious;
};

} // namespace

XEmbedEmbedder::XEmbedEmbedder(X11Window& window, Mode mode)
  : mWindow(window)
  , mMode(mode)
{
  Display* display = window.Connection();
  mXEmbed = XInternAtom(display, "_XEMBED", False);
  mXEmbedInfo = XInternAtom(display, "_XEMBED_INFO", False);
  // Brings CreateNotify and DestroyNotify for the editor window's children.
  XSelectInput(display, window.Id(), SubstructureNotifyMask);
  // Replaces this connection's earlier key mask on the focus window, adding key releases so both
  // halves can be forwarded.
  XSelectInput(display, window.HostFocusId(), KeyPressMask | KeyReleaseMask);
  XSync(display, False);
  window.Listen([this](XEvent& event) { Handle(event); });
}

XEmbedEmbedder::~XEmbedEmbedder() { mWindow.Listen(nullptr); }

void XEmbedEmbedder::Send(long message, long detail)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = mClient;
  event.xclient.message_type = mXEmbed;
  event.xclient.format = 32;
  // Slot 0 holds the time, 1 the message, 2 its detail and 3 the embedder's window.
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = message;
  event.xclient.data.l[2] = detail;
  event.xclient.data.l[3] = long(mWindow.Id());
  XSendEvent(mWindow.Connection(), mClient, False, NoEventMask, &event);
  XFlush(mWindow.Connection());
}

void XEmbedEmbedder::Take(unsigned long window)
{
  // Lenient mode checks nothing and leaves mapping and sizing to the client.
  if (mMode == Mode::Lenient)
  {
    mClient = window;
    Send(kEmbeddedNotify);
    return;
  }
  // A refused window is not stored as the client, and Handle takes no other window afterwards.
  mRefusal = WhyNotEmbeddable(window);
  if (!mRefusal.empty())
    return;
  mClient = window;
  Display* display = mWindow.Connection();
  int width = 0, height = 0;
  mWindow.Size(width, height);
  // The client is mapped and sized to the editor window before it hears it is embedded.
  XMapWindow(display, mClient);
  XResizeWindow(display, mClient, unsigned(width), unsigned(height));
  Send(kEmbeddedNotify);
  Send(kWindowActivate);
  mClientFocused = true;
  Send(kFocusIn, kFocusCurrent);
}

std::string XEmbedEmbedder::WhyNotEmbeddable(unsigned long window) const
{
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  NotedErrors errors(mWindow.Connection());
  // The window may already be gone, so a BadWindow is caught by NotedErrors instead of ending the
  // process.
  if (XGetWindowProperty(mWindow.Connection(), window, mXEmbedInfo, 0, 2, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      errors.Failed())
    return "the window was gone when its _XEMBED_INFO was read";
  std::string why;
  // Two longs are wanted: the version, then the flags at index 1.
  if (type == None || format != 32 || count < 2)
    why = "the window had no _XEMBED_INFO when it appeared";
  else if (reinterpret_cast<const unsigned long*>(data)[1] & kMapped)
    why = "the window's _XEMBED_INFO said it was mapped already";
  if (data)
    XFree(data);
  return why;
}

void XEmbedEmbedder::Handle(XEvent& event)
{
  // Takes only the first direct child, and none after a refusal.
  if (event.type == CreateNotify && event.xcreatewindow.parent == mWindow.Id() && !mClient && mRefusal.empty())
    Take(event.xcreatewindow.window);
  else if (event.type == DestroyNotify && event.xdestroywindow.window == mClient)
  {
    // Once the client is destroyed, a later child can be taken.
    mClient = 0;
    mClientFocused = false;
  }
  else if (event.type == ClientMessage && event.xclient.message_type == mXEmbed &&
           event.xclient.data.l[1] == kRequestFocus && mClient)
  {
    mClientFocused = true;
    Send(kFocusIn, kFocusCurrent);
    Send(kWindowActivate);
  }
  else if ((event.type == KeyPress || event.type == KeyRelease) && mClientFocused)
  {
    // A copy is retargeted at the client, with no subwindow, since the original names the host's
    // window.
    XEvent forwarded = event;
    forwarded.xkey.window = mClient;
    forwarded.xkey.subwindow = None;
    XSendEvent(mWindow.Connection(), mClient, False, NoEventMask, &forwarded);
    XFlush(mWindow.Connection());
  }
}

} // namespace editorhost
