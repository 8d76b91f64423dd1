#pragma once
#include <chrono>
#include <memory>

namespace iplug {

// Shuts a socket's reading side once a deadline has passed, unless called
// off first: a call that waits on the socket without end then ends. The
// caller's thread makes that call itself, so that it waits on nothing but
// the socket's peer; the watch runs on a thread that calling off never
// waits for.
class ReadShutAtDeadline
{
public:
  ReadShutAtDeadline(int fd, std::chrono::steady_clock::time_point deadline);
  ReadShutAtDeadline(const ReadShutAtDeadline&) = delete;
  ReadShutAtDeadline& operator=(const ReadShutAtDeadline&) = delete;

  // Whether the deadline came first. From here on the socket is left alone,
  // and once the deadline came first the watch has ended.
  bool CallOff();

private:
  struct State;
  std::shared_ptr<State> mState;
};

} // namespace iplug
