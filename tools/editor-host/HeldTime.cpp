#include "HeldTime.h"

#include <algorithm>
#include <fstream>

namespace editorhost {

HeldTime::HeldTime()
  : mStart(Clock::now())
  , mStartScheduled(SoFar())
{
}

HeldTime::Spent HeldTime::Now() const
{
  const Clock::duration taken = Clock::now() - mStart;
  const Scheduled scheduled = SoFar();
  const Clock::duration held = taken - (scheduled.ready - mStartScheduled.ready);
  const Clock::duration running = scheduled.running - mStartScheduled.running;
  return {held, std::max(held - running, Clock::duration::zero())};
}

// The thread's time on a processor and waiting on a run queue, as the
// scheduler counts them; where the system does not say, all of the time a
// call takes counts as held, and as slept.
HeldTime::Scheduled HeldTime::SoFar()
{
  std::ifstream stats("/proc/thread-self/schedstat");
  long long running = 0, ready = 0;
  if (!(stats >> running >> ready))
    return {};
  return {std::chrono::nanoseconds(running), std::chrono::nanoseconds(ready)};
}

void LongestCall::Note(HeldTime::Spent spent)
{
  if (spent.held > mLongest.held)
  {
    mLongest.held = spent.held;
    mLongest.heldIn = spent.heldIn;
  }
  if (spent.waited > mLongest.waited)
  {
    mLongest.waited = spent.waited;
    mLongest.waitedIn = spent.waitedIn;
  }
}

} // namespace editorhost
