/*
 * Windows body of RecursiveLock: Native holds a critical section that the constructor initializes
 * and the destructor deletes. The three lock calls forward to that section.
 */
#include "iplug/platform/RecursiveLock.h"

#include <windows.h>

namespace iplug {

struct RecursiveLock::Native
{
  CRITICAL_SECTION section;
};

RecursiveLock::RecursiveLock()
  : mNative(std::make_unique<Native>())
{
  InitializeCriticalSection(&mNative->section);
}

RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&mNative->section); }

void RecursiveLock::lock() { EnterCriticalSection(&mNative->section); }
bool RecursiveLock::try_lock() { return TryEnterCriticalSection(&mNative->section) != 0; }
void RecursiveLock::unlock() { LeaveCriticalSection(&mNative->section); }

} // namespace iplug
