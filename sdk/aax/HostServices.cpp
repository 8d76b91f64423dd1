/*
 * Holds the host's services in one atomic pointer, set at start-up and cleared at shut-down.
 * Assertions and traces go nowhere while it is null.
 */
#include "sdk/aax/HostServices.h"

#include <atomic>

namespace aaxlite {

namespace {

std::atomic<IHostServices*> gHostServices{nullptr};

} // namespace

void SetHostServices(IHostServices* services) { gHostServices = services; }

void Assert(const char* condition)
{
  // Reads the pointer once, so the check and the call use the same value.
  if (IHostServices* services = gHostServices)
    services->HandleAssertFailure(condition);
}

void Trace(const char* message)
{
  if (IHostServices* services = gHostServices)
    services->Trace(message);
}

} // namespace aaxlite
