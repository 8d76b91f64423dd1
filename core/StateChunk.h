#pragma once
#include "iplug/IPluginBase.h"

#include <optional>

namespace tavrel {

// The plug-in's saved state, a length word and a state document naming
// every parameter, written and read for a store declared with the
// plug-in's parameter table. The plug-in's state hooks are these two.

// Appends the state block of the current values; always true.
bool WriteStateBlock(const iplug::IPluginBase& plugin, iplug::ByteChunk& chunk);

// Reads a state block, or the framework's raw layout, at startPos without
// applying it: what it sets and the position after it; nothing when the
// bytes are neither.
std::optional<iplug::StateValues> ReadStateBlock(const iplug::IPluginBase& plugin, const iplug::ByteChunk& chunk,
                                                 int startPos);

} // namespace tavrel
