#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace iplug {

// The parameters whose host values wait for the page, oldest first. Any
// number of threads push (the host's parameter calls, the audio thread among
// them) and one thread at a time takes; nobody waits for anybody, nothing is
// allocated after construction, and the queue is never full.
//
// A push is numbered in one count shared by every thread, and the parameter
// waits at the number of its latest push: a parameter pushed again before it
// was taken waits once, where it was pushed last. What the page is given is
// the value the parameter holds when it is taken. So however the host's
// threads interleave, the page ends with the value each parameter holds: a
// host stores a value before it pushes, and the value is read after the
// push that followed the last store has been taken.
class HostValueQueue
{
public:
  struct Waiting
  {
    // The number of the parameter's latest push, from 1.
    uint64_t number;
    int paramIdx;
  };

  explicit HostValueQueue(int nParams)
    : mNParams(nParams)
    , mWaitingAt(new std::atomic<uint64_t>[size_t(nParams)])
  {
    for (int i = 0; i < nParams; ++i)
      mWaitingAt[i].store(kNotWaiting, std::memory_order_relaxed);
  }

  // Any thread, without a lock: one increment, then a compare-and-swap that
  // only another push of the same parameter can make repeat. The swap always
  // writes, also when a later number is already there, so that it releases
  // this thread's store of the value to whoever takes the parameter.
  void Push(int paramIdx)
  {
    const uint64_t number = mPushed.fetch_add(1, std::memory_order_relaxed) + 1;
    std::atomic<uint64_t>& waitingAt = mWaitingAt[paramIdx];
    uint64_t seen = waitingAt.load(std::memory_order_relaxed);
    while (!waitingAt.compare_exchange_weak(seen, std::max(seen, number), std::memory_order_release,
                                            std::memory_order_relaxed))
    {
    }
  }

  // How many pushes there have been; a push was made before this was read
  // when its number is at most what it gave.
  uint64_t Pushed() const { return mPushed.load(std::memory_order_relaxed); }

  // One thread at a time: appends what waits to `taken`, oldest first, and
  // leaves nothing waiting. A value stored before a push taken here is seen
  // by this thread from here on.
  void Take(std::vector<Waiting>& taken)
  {
    const size_t first = taken.size();
    for (int i = 0; i < mNParams; ++i)
      if (const uint64_t number = mWaitingAt[i].exchange(kNotWaiting, std::memory_order_acquire))
        taken.push_back({number, i});
    std::sort(taken.begin() + ptrdiff_t(first), taken.end(),
              [](const Waiting& a, const Waiting& b) { return a.number < b.number; });
  }

  // The number at which the oldest waiting parameter waits; none gives the
  // largest number there is.
  uint64_t OldestWaiting() const
  {
    uint64_t oldest = UINT64_MAX;
    for (int i = 0; i < mNParams; ++i)
      if (const uint64_t number = mWaitingAt[i].load(std::memory_order_relaxed))
        oldest = std::min(oldest, number);
    return oldest;
  }

  bool Empty() const { return OldestWaiting() == UINT64_MAX; }

private:
  static_assert(std::atomic<uint64_t>::is_always_lock_free, "pushes come from the audio thread");
  static constexpr uint64_t kNotWaiting = 0;

  const int mNParams;
  std::unique_ptr<std::atomic<uint64_t>[]> mWaitingAt;
  std::atomic<uint64_t> mPushed{0};
};

} // namespace iplug
