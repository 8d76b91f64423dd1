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

// Calls count the host values pushed before them under the lock, so their
// counts never fall: those handed over before a count are a first stretch.
std::vector<PendingPageCalls::Call> PendingPageCalls::TakeCallsBefore(uint64_t pushed)
{
  std::vector<Call> taken;
  const auto after = std::find_if(mCalls.begin(), mCalls.end(),
                                  [pushed](const Call& call) { return call.hostValuesBefore >= pushed; });
  if (after == mCalls.end())
    taken.swap(mCalls);
  else
  {
    taken.assign(std::make_move_iterator(mCalls.begin()), std::make_move_iterator(after));
    mCalls.erase(mCalls.begin(), after);
  }
  for (const Call& call : taken)
    mWaitingBytes -= call.text.size();
  mCallsWaiting.store(!mCalls.empty(), std::memory_order_relaxed);
  return taken;
}

void PendingPageCalls::PassOn(const std::function<void(int paramIdx)>& onHostValue,
                              const std::function<void(const std::string&)>& onCall)
{
  std::vector<HostValueQueue::Waiting> values;
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    calls = TakeCallsBefore(UINT64_MAX);
    // Taken after the calls: a host value pushed before a call was handed
    // over, on the call's own thread, is in its place by now.
    mHostValues.Take(values);
  }

  // A host value came before a call when the call counted its push.
  size_t next = 0;
  for (const Call& call : calls)
  {
    for (; next < values.size() && values[next].number <= call.hostValuesBefore; ++next)
      onHostValue(values[next].paramIdx);
    onCall(call.text);
  }
  for (; next < values.size(); ++next)
    onHostValue(values[next].paramIdx);
}

// The calls ahead are those handed over before the push at which the oldest
// waiting host value waits.
void PendingPageCalls::PassOnCallsAhead(const std::function<void(const std::string&)>& onCall)
{
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    calls = TakeCallsBefore(mHostValues.OldestWaiting());
  }
  for (const Call& call : calls)
    onCall(call.text);
}

} // namespace iplug
