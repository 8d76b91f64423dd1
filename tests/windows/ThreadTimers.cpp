#include "Checks.h"

#include <windows.h>

namespace tavrel::wintest {

namespace {

// Long enough for a loaded machine, where a core may stall for more than
// half a minute.
constexpr ULONGLONG kTickPatienceMs = 120000;
// A few periods of the plug-in's idle timer.
constexpr ULONGLONG kFewPeriodsMs = 500;

bool TimerTickWithin(ULONGLONG milliseconds)
{
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;)
  {
    MSG message;
    if (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
    {
      DispatchMessageW(&message);
      return true;
    }
    if (GetTickCount64() >= end)
      return false;
    Sleep(25);
  }
}

} // namespace

bool TimerTickArrives() { return TimerTickWithin(kTickPatienceMs); }

bool NoTimerTickArrives() { return !TimerTickWithin(kFewPeriodsMs); }

void DispatchQueuedTimerMessages()
{
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
    DispatchMessageW(&message);
}

} // namespace tavrel::wintest
