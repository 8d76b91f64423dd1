#include "iplug/editor/IdleTimer.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace iplug {

namespace {

struct LiveTimer
{
  UINT_PTR id;
  IdleTimer* timer;
};

// A tick may construct or destroy another instance on the same thread, which
// starts or stops its timer, so the lock is recursive.
std::recursive_mutex& LiveTimersLock()
{
  static std::recursive_mutex lock;
  return lock;
}

// A tick already queued when its timer is stopped finds no entry here.
std::vector<LiveTimer>& LiveTimers()
{
  static std::vector<LiveTimer> timers;
  return timers;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
  std::lock_guard<std::recursive_mutex> lock(LiveTimersLock());
  auto& timers = LiveTimers();
  const auto live = std::find_if(timers.begin(), timers.end(), [id](const LiveTimer& t) { return t.id == id; });
  if (live != timers.end())
    live->timer->Tick();
}

} // namespace

void IdleTimer::StartPlatformTimer()
{
  std::lock_guard<std::recursive_mutex> lock(LiveTimersLock());
  mPlatformTimerId = SetTimer(nullptr, 0, kIntervalMs, OnTimer);
  if (mPlatformTimerId)
    LiveTimers().push_back({mPlatformTimerId, this});
}

void IdleTimer::StopPlatformTimer()
{
  std::lock_guard<std::recursive_mutex> lock(LiveTimersLock());
  if (!mPlatformTimerId)
    return;
  KillTimer(nullptr, mPlatformTimerId);
  std::erase_if(LiveTimers(), [this](const LiveTimer& t) { return t.timer == this; });
  mPlatformTimerId = 0;
}

} // namespace iplug
