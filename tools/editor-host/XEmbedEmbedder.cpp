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

} // namespace

XEmbedEmbedder::XEmbedEmbedder(X11Window& window)
  : mWindow(window)
{
  Display* display = window.Connection();
  mXEmbed = XInternAtom(display, "_XEMBED", False);
  XSelectInput(display, window.Id(), SubstructureNotifyMask);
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
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = message;
  event.xclient.data.l[2] = detail;
  event.xclient.data.l[3] = long(mWindow.Id());
  XSendEvent(mWindow.Connection(), mClient, False, NoEventMask, &event);
  XFlush(mWindow.Connection());
}

void XEmbedEmbedder::Handle(XEvent& event)
{
  if (event.type == CreateNotify && event.xcreatewindow.parent == mWindow.Id() && !mClient)
  {
    mClient = event.xcreatewindow.window;
    Send(kEmbeddedNotify);
  }
  else if (event.type == DestroyNotify && event.xdestroywindow.window == mClient)
  {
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
    XEvent forwarded = event;
    forwarded.xkey.window = mClient;
    forwarded.xkey.subwindow = None;
    XSendEvent(mWindow.Connection(), mClient, False, NoEventMask, &forwarded);
    XFlush(mWindow.Connection());
  }
}

} // namespace editorhost
