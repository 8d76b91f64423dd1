#pragma once
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace iplug {

// Whether `fd` shows one of `events` (poll's) before `deadline`.
inline bool ReadyBefore(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
  for (;;)
  {
    const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{fd, events, 0};
    const int n = poll(&entry, 1, int(left > 0 ? left : 0));
    if (n > 0)
      return true;
    if (n == 0 || errno != EINTR)
      return false;
  }
}

} // namespace iplug
