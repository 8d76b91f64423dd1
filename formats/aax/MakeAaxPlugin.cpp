/*
 * Gives the AAX wrapper a new plug-in instance for its host.
 */
#include "core/TavrelT510.h"

namespace iplug {

IPlugAAX* MakeAaxPlugin(const InstanceInfo& info) { return tavrel::CreatePluginInstance(info); }

} // namespace iplug
