#pragma once
#include "iplug/platform/RecursiveLock.h"

#include <mutex>

namespace tavrel {

// One recursive lock per loaded module around whole constructions. It is
// made on first use and destroyed with the module's static objects when the
// module is unloaded; a module loaded again starts with a fresh lock.
iplug::RecursiveLock& CreationMutex();

// Runs make() under the creation lock. If it throws, the lock is released
// and the exception passes on; nothing is left behind.
template <typename Make>
auto CreateUnderCreationLock(Make&& make)
{
  std::lock_guard<iplug::RecursiveLock> lock(CreationMutex());
  return make();
}

} // namespace tavrel
