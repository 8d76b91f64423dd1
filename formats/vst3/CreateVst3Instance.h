#pragma once
#include "iplug/vst3/Vst3Api.h"

namespace tavrel::vst3 {

// A new plug-in instance as its audio processor interface, holding one
// reference; null when the instance could not be made.
v3_funknown** CreateVst3Instance(void* context);

} // namespace tavrel::vst3
