#pragma once
#include <array>
#include <atomic>
#include <cstddef>

namespace iplug {

// Parameter values from the host on their way to the page: one thread (the
// host's parameter calls) pushes, one thread at a time (the one passing
// values on to the page) pops, and neither waits. A value that finds the
// queue full is dropped.
//
// The two counters only grow; their difference is the fill. They use
// release/acquire rather than relaxed order because each one publishes the
// entries written before it moved.
class HostValueQueue
{
public:
  static constexpr size_t kCapacity = 512;

  struct Entry
  {
    int paramIdx = 0;
    double value = 0.0;
  };

  bool Push(const Entry& entry)
  {
    const size_t written = mWritten.load(std::memory_order_relaxed);
    if (written - mRead.load(std::memory_order_acquire) == kCapacity)
      return false;
    mEntries[written % kCapacity] = entry;
    mWritten.store(written + 1, std::memory_order_release);
    return true;
  }

  bool Pop(Entry& entry)
  {
    const size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWritten.load(std::memory_order_acquire))
      return false;
    entry = mEntries[read % kCapacity];
    mRead.store(read + 1, std::memory_order_release);
    return true;
  }

  // How many entries have been pushed, and popped, so far.
  size_t Pushed() const { return mWritten.load(std::memory_order_acquire); }
  size_t Popped() const { return mRead.load(std::memory_order_acquire); }
  bool Empty() const { return Popped() == Pushed(); }

private:
  std::array<Entry, kCapacity> mEntries{};
  std::atomic<size_t> mWritten{0};
  std::atomic<size_t> mRead{0};
};

} // namespace iplug
