#include "Checks.h"

#include <windows.h>

namespace tavrel::wintest {

bool TimerTickArrives()
{
  for (int attempt = 0; attempt < 20; ++attempt)
  {
    MSG message;
    if (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
    {
      DispatchMessageW(&message);
      return true;
    }
    Sleep(25);
  }
  return false;
}

void DispatchQueuedTimerMessages()
{
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
    DispatchMessageW(&message);
}

} // namespace tavrel::wintest
