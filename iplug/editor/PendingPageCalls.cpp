#include "iplug/editor/PendingPageCalls.h"

#include <algorithm>
#include <iterator>

namespace iplug {

void PendingPageCalls::Open()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mOpen = true;
}

// What waited is freed after the lock is let go.
void PendingPageCalls::Close()
{
  std::vector<Call> dropped;
  std::lock_guard<std::mutex> lock(mMutex);
  mOpen = false;
  dropped.swap(mCalls);
  mWaitingBytes = 0;
  mCallsWaiting.store(false, std::memory_order_relaxed);
}

bool PendingPageCalls::HandOver(std::string call)
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mOpen || call.size() > mMostWaitingBytes - mWaitingBytes)
    return false;
  mWaitingBytes += call.size();
  mCalls.push_back({std::move(call), mHostValues.Pushed()});
  mCallsWaiting.store(true, std::memory_order_relaxed);
  return true;
}

std::vector<PendingPageCalls::Call> PendingPageCalls::TakeCalls(bool all)
{
  std::vector<Call> taken;
  // Calls count the host values pushed before them under the lock, so their
  // counts never fall: those ahead of the waiting values are a first stretch.
  const size_t popped = mHostValues.Popped();
  const auto ahead = all ? mCalls.end() : std::find_if(mCalls.begin(), mCalls.end(), [popped](const Call& call) {
    return call.hostValuesBefore > popped;
  });
  if (ahead == mCalls.end())
    taken.swap(mCalls);
  else
  {
    taken.assign(std::make_move_iterator(mCalls.begin()), std::make_move_iterator(ahead));
    mCalls.erase(mCalls.begin(), ahead);
  }
  for (const Call& call : taken)
    mWaitingBytes -= call.text.size();
  mCallsWaiting.store(!mCalls.empty(), std::memory_order_relaxed);
  return taken;
}

void PendingPageCalls::PassOn(const std::function<void(const HostValueQueue::Entry&)>& onHostValue,
                              const std::function<void(const std::string&)>& onCall)
{
  std::vector<HostValueQueue::Entry> values;
  if (!mHostValues.Empty())
    values.reserve(HostValueQueue::kCapacity);
  size_t firstValue = 0;
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    calls = TakeCalls(true);
    // Every call taken was handed over before this count, so the host
    // values up to it are all that can come before one of them.
    const size_t pushed = mHostValues.Pushed();
    firstValue = mHostValues.Popped();
    for (HostValueQueue::Entry entry; mHostValues.Popped() < pushed && mHostValues.Pop(entry);)
      values.push_back(entry);
  }

  // Host value number firstValue + i was pushed before a call when the call
  // counted more host values than that.
  size_t next = 0;
  for (const Call& call : calls)
  {
    for (; next < values.size() && firstValue + next < call.hostValuesBefore; ++next)
      onHostValue(values[next]);
    onCall(call.text);
  }
  for (; next < values.size(); ++next)
    onHostValue(values[next]);
}

void PendingPageCalls::PassOnCallsAhead(const std::function<void(const std::string&)>& onCall)
{
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    calls = TakeCalls(false);
  }
  for (const Call& call : calls)
    onCall(call.text);
}

} // namespace iplug
