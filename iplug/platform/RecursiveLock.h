#pragma once
#include <memory>

namespace iplug {

// The platform's recursive lock: a critical section on Windows, a recursive
// mutex elsewhere. It meets the standard Lockable requirements, so
// std::lock_guard and std::unique_lock take it.
class RecursiveLock
{
public:
  RecursiveLock();
  ~RecursiveLock();
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  void lock();
  bool try_lock();
  void unlock();

private:
  struct Native;
  std::unique_ptr<Native> mNative;
};

} // namespace iplug
