#pragma once
#include "sdk/aax/HostInterfaces.h"

namespace aaxlite {

// The host's services for the loaded module, handed over at start-up and
// withdrawn at shut-down. Both calls do nothing while none are known.
void SetHostServices(IHostServices* services);
void Assert(const char* condition);
void Trace(const char* message);

} // namespace aaxlite
