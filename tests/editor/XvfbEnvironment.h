#pragma once
#include <sys/types.h>

namespace tavrel::test {

// The X server every editor test process starts for itself.
pid_t XvfbProcess();

} // namespace tavrel::test
