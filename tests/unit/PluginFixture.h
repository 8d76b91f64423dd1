/*
 * Wraps the factory-made plugin, built with a default InstanceInfo, in a unique_ptr.
 */
#pragma once
#include "core/TavrelT510.h"

#include <memory>

namespace tavrel::test {

inline std::unique_ptr<TavrelT510> MakePlugin()
{
  return std::unique_ptr<TavrelT510>(CreatePluginInstance(iplug::InstanceInfo{}));
}

} // namespace tavrel::test
