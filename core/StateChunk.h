#pragma once
#include "iplug/ByteChunk.h"

namespace iplug { class IPluginBase; }

namespace tavrel {

// The plug-in's saved state, a length word and a state document naming
// every parameter, written and read for a store declared with the
// plug-in's parameter table. The plug-in's state hooks are these two.

// Appends the state block of the current values; always true.
bool WriteStateBlock(const iplug::IPluginBase& plugin, iplug::ByteChunk& chunk);

// Applies a state block, or the framework's raw layout, from startPos, and
// gives the position after it; changes nothing and gives -1 otherwise.
int ReadStateBlock(iplug::IPluginBase& plugin, const iplug::ByteChunk& chunk, int startPos);

} // namespace tavrel
