/*
 * Builds each instance while holding the module's recursive creation lock, so constructions never
 * overlap one another.
 */
#include "core/CreationLock.h"
#include "core/TavrelT510.h"

namespace tavrel {

iplug::RecursiveLock& CreationMutex()
{
  static iplug::RecursiveLock mutex;
  return mutex;
}

TavrelT510* CreatePluginInstance(const iplug::InstanceInfo& info)
{
  return CreateUnderCreationLock([&info] { return std::make_unique<TavrelT510>(info).release(); });
}

} // namespace tavrel
