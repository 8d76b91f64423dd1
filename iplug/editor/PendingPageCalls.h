#pragma once
#include "iplug/editor/HostValueQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace iplug {

// What waits for the editor's thread on its way to the page: the host's
// parameter values, and the page calls made on other threads (a host that
// restores a state on a worker thread). Only the editor's thread touches the
// web view and what lies behind it, so both wait here until it passes them
// on, and it passes them on in the order in which they were made.
//
// Host values are pushed without a lock, from any number of the host's
// threads at once, the audio thread included. A call is handed over under a
// lock that is held only to append it; passing on holds it only to take what
// waits. The audio thread never hands a call over.
class PendingPageCalls
{
public:
  // `mostWaitingBytes` bounds the calls that wait; one that finds them at
  // the bound is dropped. Host values never are: a parameter waits at most
  // once.
  PendingPageCalls(size_t mostWaitingBytes, int nParams)
    : mMostWaitingBytes(mostWaitingBytes)
    , mHostValues(nParams)
  {
  }

  // Any thread, without a lock: the host has stored a new value of the
  // parameter.
  void PushHostValue(int paramIdx) { mHostValues.Push(paramIdx); }

  // While the editor is open, calls are taken; closing drops those waiting.
  void Open();
  void Close();
  // False, and the call dropped, while closed or at the bound.
  bool HandOver(std::string call);

  // Whether anything waits; a hint, for skipping the lock.
  bool AnyWaiting() const { return CallsWaiting() || !mHostValues.Empty(); }
  bool CallsWaiting() const { return mCallsWaiting.load(std::memory_order_relaxed); }
  // Takes everything that waits and, after letting go of the lock, hands each
  // item over in the order in which it was made: a host value by its
  // parameter, whose value is read from there on. A push still under way on
  // another thread when a call was handed over counts as made at the same
  // time as the call, in either order.
  void PassOn(const std::function<void(int paramIdx)>& onHostValue,
              const std::function<void(const std::string&)>& onCall);
  // Host values wait for the idle tick; this passes on the calls that came
  // before every host value still waiting, in their order.
  void PassOnCallsAhead(const std::function<void(const std::string&)>& onCall);

private:
  struct Call
  {
    std::string text;
    // How many host values had been pushed when the call was handed over.
    uint64_t hostValuesBefore;
  };

  // Takes the calls under the lock that were handed over before `pushed`
  // host values had been pushed.
  std::vector<Call> TakeCallsBefore(uint64_t pushed);

  const size_t mMostWaitingBytes;
  HostValueQueue mHostValues;
  std::mutex mMutex;
  bool mOpen = false;
  std::vector<Call> mCalls;
  size_t mWaitingBytes = 0;
  std::atomic<bool> mCallsWaiting{false};
};

} // namespace iplug
