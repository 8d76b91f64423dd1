#pragma once
#include "iplug/vst3/Vst3Api.h"

namespace tavrel::vst3 {

// The module's one factory. The first call makes it; later calls return the
// same object with one more reference, until the host has released every
// reference and it is gone.
v3_plugin_factory** AcquireFactory();

} // namespace tavrel::vst3
