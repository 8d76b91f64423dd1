#pragma once
#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace iplug {

// Treats denormal numbers as zero for the lifetime of the object. Filters
// that decay toward silence otherwise end in the denormal range, where every
// operation costs many times its normal price.
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(__x86_64__)
  ScopedFlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON); }
  ~ScopedFlushDenormals() { _mm_setcsr(mSaved); }

private:
  unsigned int mSaved;
#endif
public:
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

} // namespace iplug
