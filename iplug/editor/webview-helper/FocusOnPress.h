#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct xcb_connection_t;

// The X input focus handed to a window the moment a mouse button goes down
// in it, before the X server delivers anything that came after the press:
// keys typed at once after a click reach the window, never the one that had
// the focus, which may be a host's dialog whose space bar presses a button.
//
// A passive grab of the first three buttons on the window freezes the
// pointer and the keyboard when a press there activates it; the server
// queues what comes meanwhile. A thread of its own, on a connection of its
// own, then sets the focus and replays the press, which ends the grab: the
// press goes on to the window as if there had been no grab, and the queued
// keys to the new focus. The freeze holds every input of the display, so
// nothing stands between it and its end but that thread, which does nothing
// else: no main loop, no toolkit. A window manager's grab on a frame above
// comes first and replays the press, which then activates this one. Scroll
// wheels are left alone.
class FocusOnPress
{
public:
  // The window that held the focus, and what it was to revert to.
  struct Holder
  {
    unsigned long window = 0;
    int revertTo = 0;
  };

  // Grabs on `window` of the display named `display` (as DISPLAY names
  // one). Without a connection to it nothing is grabbed.
  FocusOnPress(const std::string& display, unsigned long window);
  // Ends the grab.
  ~FocusOnPress();
  FocusOnPress(const FocusOnPress&) = delete;
  FocusOnPress& operator=(const FocusOnPress&) = delete;

  // The window the last press that moved the focus took it from, until
  // Forget; nothing while no press has moved it.
  std::optional<Holder> TakenFrom();
  void Forget();

private:
  void Run();
  void Focus();

  const unsigned long mWindow;
  xcb_connection_t* mConnection = nullptr;
  // Readable once the thread is to end.
  int mStop = -1;
  std::mutex mMutex;
  std::optional<Holder> mTakenFrom;
  std::thread mThread;
};
