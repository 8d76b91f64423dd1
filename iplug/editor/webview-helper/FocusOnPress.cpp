#include "FocusOnPress.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

FocusOnPress::FocusOnPress(const std::string& display, unsigned long window)
  : mWindow(window)
{
  mConnection = xcb_connect(display.c_str(), nullptr);
  mStop = eventfd(0, EFD_CLOEXEC);
  if (xcb_connection_has_error(mConnection) || mStop < 0)
    return;
  for (const uint8_t button : {XCB_BUTTON_INDEX_1, XCB_BUTTON_INDEX_2, XCB_BUTTON_INDEX_3})
    xcb_grab_button(mConnection, 0, xcb_window_t(mWindow), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC,
                    XCB_GRAB_MODE_SYNC, XCB_NONE, XCB_NONE, button, XCB_MOD_MASK_ANY);
  xcb_flush(mConnection);
  mThread = std::thread([this] { Run(); });
}

FocusOnPress::~FocusOnPress()
{
  if (mThread.joinable())
  {
    const uint64_t one = 1;
    while (write(mStop, &one, sizeof one) < 0 && errno == EINTR)
    {
    }
    mThread.join();
  }
  if (mStop >= 0)
    close(mStop);
  xcb_disconnect(mConnection);
}

std::optional<FocusOnPress::Holder> FocusOnPress::TakenFrom()
{
  const std::lock_guard lock(mMutex);
  return mTakenFrom;
}

void FocusOnPress::Forget()
{
  const std::lock_guard lock(mMutex);
  mTakenFrom.reset();
}

// The only events this connection hears are the presses that activate the
// grab; errors (a window that went away) end nothing.
void FocusOnPress::Run()
{
  pollfd watched[] = {{xcb_get_file_descriptor(mConnection), POLLIN, 0}, {mStop, POLLIN, 0}};
  for (;;)
  {
    while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
    {
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
        Focus();
      std::free(event);
    }
    if (xcb_connection_has_error(mConnection))
      return;
    if (poll(watched, 2, -1) < 0 && errno != EINTR)
      return;
    if (watched[1].revents)
      return;
  }
}

// Both requests go out on this connection, so the server has moved the focus
// before it lets the queued keys go. The focus is set as of now rather than
// as of the press: nothing after the press has reached anyone yet, and a
// host that hears of the press from a window manager and then sets the focus
// to a window of its own, stamped with the press's time, must not take it
// back from the page.
void FocusOnPress::Focus()
{
  xcb_get_input_focus_reply_t* focus =
    xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr);
  if (focus && focus->focus != mWindow)
  {
    {
      const std::lock_guard lock(mMutex);
      mTakenFrom = Holder{focus->focus, focus->revert_to};
    }
    xcb_set_input_focus(mConnection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(mWindow), XCB_CURRENT_TIME);
  }
  std::free(focus);
  xcb_allow_events(mConnection, XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
  xcb_flush(mConnection);
}
