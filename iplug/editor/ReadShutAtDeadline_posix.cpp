#include "iplug/editor/ReadShutAtDeadline.h"

#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace iplug {

struct ReadShutAtDeadline::State
{
  std::mutex lock;
  std::condition_variable calledOff;
  // -1 once called off.
  int fd = -1;
  bool shut = false;
};

namespace {

// The last watch's thread. A watch called off in time ends by itself soon
// after; it is joined by the next watch, or when the module goes.
class LastWatch
{
public:
  ~LastWatch() { Join(); }
  void Join()
  {
    if (mThread.joinable())
      mThread.join();
  }
  void Start(std::thread thread)
  {
    Join();
    mThread = std::move(thread);
  }

private:
  std::thread mThread;
};

LastWatch& Watches()
{
  static LastWatch watches;
  return watches;
}

} // namespace

ReadShutAtDeadline::ReadShutAtDeadline(int fd, std::chrono::steady_clock::time_point deadline)
  : mState(std::make_shared<State>())
{
  mState->fd = fd;
  Watches().Start(std::thread([state = mState, deadline] {
    std::unique_lock lock(state->lock);
    if (state->calledOff.wait_until(lock, deadline, [&] { return state->fd < 0; }))
      return;
    shutdown(state->fd, SHUT_RD);
    state->shut = true;
  }));
}

bool ReadShutAtDeadline::CallOff()
{
  bool shut = false;
  {
    const std::lock_guard lock(mState->lock);
    mState->fd = -1;
    shut = mState->shut;
  }
  mState->calledOff.notify_one();
  if (shut)
    Watches().Join();
  return shut;
}

} // namespace iplug
