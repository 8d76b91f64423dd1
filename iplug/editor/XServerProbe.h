#pragma once
#include <chrono>

namespace iplug {

// Whether the X server that `display` names (as $DISPLAY does) answers a
// connection request before `deadline`. A server that is stopped or hung
// still takes connections in its listening socket and then never answers,
// and the X libraries wait for that answer without end; this asks on a
// socket of its own, waits no longer than the deadline, and closes it
// again. False too when the name cannot be read or nothing listens there.
bool XServerAnswers(const char* display, std::chrono::steady_clock::time_point deadline);

} // namespace iplug
