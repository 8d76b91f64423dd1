#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace hosttest {

// Waits for a real condition, looking again every 50 ms, for at most
// `patience`; false when it never held.
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

} // namespace hosttest
