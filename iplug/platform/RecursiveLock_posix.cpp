/*
 * Non-Windows body of RecursiveLock: Native holds a std::recursive_mutex, and lock, try_lock and
 * unlock forward to it.
 */
#include "iplug/platform/RecursiveLock.h"

#include <mutex>

namespace iplug {

struct RecursiveLock::Native
{
  std::recursive_mutex mutex;
};

RecursiveLock::RecursiveLock()
  : mNative(std::make_unique<Native>())
{
}

RecursiveLock::~RecursiveLock() = default;

void RecursiveLock::lock() { mNative->mutex.lock(); }
bool RecursiveLock::try_lock() { return mNative->mutex.try_lock(); }
void RecursiveLock::unlock() { mNative->mutex.unlock(); }

} // namespace iplug
