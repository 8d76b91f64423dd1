/*
 * Replaces the global operator new and delete so that a thread can count its own allocations:
 * StartCountingAllocations zeroes the count and turns counting on, each new on that thread adds
 * one, and StopCountingAllocations turns counting off and returns the total. Both the flag and the
 * count are thread_local, and UncountedAllocations pauses counting for its lifetime.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool countAllocations = false;
thread_local long allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
  if (countAllocations)
    ++allocations;
  // A zero-size request still gets a distinct block.
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tavrel::test {

void StartCountingAllocations()
{
  allocations = 0;
  countAllocations = true;
}

long StopCountingAllocations()
{
  countAllocations = false;
  return allocations;
}

UncountedAllocations::UncountedAllocations() : mWasCounting(countAllocations) { countAllocations = false; }

UncountedAllocations::~UncountedAllocations() { countAllocations = mWasCounting; }

} // namespace tavrel::test
