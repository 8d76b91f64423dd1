#pragma once

namespace tavrel::test {

// Counts the heap allocations (global operator new) that the calling thread
// makes between Start and Stop. Other threads, and this one outside the
// window, allocate as usual and uncounted.
void StartCountingAllocations();
long StopCountingAllocations();

// Leaves the allocations of its scope out of the count: the test host's own
// bookkeeping inside a callback that the plug-in makes from the audio path.
class UncountedAllocations
{
public:
  UncountedAllocations();
  ~UncountedAllocations();
  UncountedAllocations(const UncountedAllocations&) = delete;
  UncountedAllocations& operator=(const UncountedAllocations&) = delete;

private:
  bool mWasCounting;
};

} // namespace tavrel::test
