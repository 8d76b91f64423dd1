#include "iplug/editor/IdleTimer.h"

namespace iplug {

// The run loop's owner ticks the timer; there is nothing to start or stop.
void IdleTimer::StartPlatformTimer() {}
void IdleTimer::StopPlatformTimer() {}

} // namespace iplug
