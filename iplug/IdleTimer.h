#pragma once
#include "iplug/RelaxedAtomic.h"

#include <functional>
#include <utility>

namespace iplug {

// An instance's idle timer. It runs from the instance's construction until
// it is stopped on the way to its destruction. This build has no platform
// timer of its own: whoever owns the run loop (a format adapter on the host's
// run loop, or one of our tools) calls Tick every kIntervalMs.
class IdleTimer
{
public:
  static constexpr int kIntervalMs = 50;

  explicit IdleTimer(std::function<void()> onTick)
    : mOnTick(std::move(onTick))
  {
  }

  void Tick()
  {
    if (mRunning)
      mOnTick();
  }
  void Stop() { mRunning = false; }
  bool IsRunning() const { return mRunning; }

private:
  std::function<void()> mOnTick;
  RelaxedAtomic<bool> mRunning{true};
};

} // namespace iplug
