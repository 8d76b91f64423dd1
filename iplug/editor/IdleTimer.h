#pragma once
#include "iplug/RelaxedAtomic.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace iplug {

// An instance's idle timer. It runs from the instance's construction until
// it is stopped on the way to its destruction. On Windows it is a thread
// timer of the constructing thread, ticking while that thread dispatches its
// window messages. Elsewhere this build has no platform timer of its own:
// whoever owns the run loop (a format adapter on the host's run loop, or one
// of our tools) calls Tick every kIntervalMs.
class IdleTimer
{
public:
  static constexpr int kIntervalMs = 50;
  // Whether a platform timer ticks it, or the run loop's owner must.
#ifdef _WIN32
  static constexpr bool kTicksItself = true;
#else
  static constexpr bool kTicksItself = false;
#endif

  explicit IdleTimer(std::function<void()> onTick)
    : mOnTick(std::move(onTick))
  {
    StartPlatformTimer();
  }
  ~IdleTimer() { Stop(); }
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  void Tick()
  {
    if (mRunning)
      mOnTick();
  }
  // For a run loop's owner that is called more often than every interval
  // (a VST 2.4 host's editor idle call): ticks when an interval has passed
  // since the last tick was due, so the ticks keep their pace on average.
  void TickIfDue()
  {
    const Clock::time_point now = Clock::now();
    if (now < mNextDue)
      return;
    mNextDue = now - mNextDue > kInterval ? now + kInterval : mNextDue + kInterval;
    Tick();
  }
  void Stop()
  {
    mRunning = false;
    StopPlatformTimer();
  }
  bool IsRunning() const { return mRunning; }

private:
  void StartPlatformTimer();
  void StopPlatformTimer();

  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{kIntervalMs};

  std::function<void()> mOnTick;
  Clock::time_point mNextDue;
  RelaxedAtomic<bool> mRunning{true};
  uintptr_t mPlatformTimerId = 0;
};

} // namespace iplug
