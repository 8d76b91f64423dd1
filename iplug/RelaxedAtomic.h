#pragma once
#include <atomic>

namespace iplug {

// A value that one thread writes and others read without any ordering needs:
// settings changed from a host or UI thread and picked up by the audio thread
// at its next read, or meters going the other way.
template <typename T>
class RelaxedAtomic
{
public:
  RelaxedAtomic() = default;
  RelaxedAtomic(T v) : mValue(v) {}
  RelaxedAtomic(const RelaxedAtomic&) = delete;
  RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

  operator T() const { return mValue.load(std::memory_order_relaxed); }
  RelaxedAtomic& operator=(T v)
  {
    mValue.store(v, std::memory_order_relaxed);
    return *this;
  }
  T exchange(T v) { return mValue.exchange(v, std::memory_order_relaxed); }
  // Stores desired only if the value is still expected; true when it did.
  bool compare_exchange(T expected, T desired)
  {
    return mValue.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
  }

private:
  std::atomic<T> mValue{};
};

} // namespace iplug
