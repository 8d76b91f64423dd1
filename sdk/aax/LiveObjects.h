#pragma once
#include <atomic>

namespace aaxlite {

// Effect and editor objects of this module that the host has not yet
// destroyed; the module may be unloaded only when none are left.
std::atomic<int>& LiveObjectCount();

} // namespace aaxlite
