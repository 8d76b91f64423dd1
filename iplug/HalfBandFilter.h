#pragma once
#include <array>
#include <cstddef>

#include <emmintrin.h>

namespace iplug {

// One 2x stage of polyphase IIR half-band filtering for one channel: two
// parallel chains of first-order all-pass sections running at the lower
// rate. The N coefficients alternate between the chains: the first, third,
// ... form the first chain, the second, fourth, ... the second.
//
// The two chains run side by side in the two lanes of an SSE2 register, the
// first chain in lane 0: one instruction advances a section of each. Every
// lane does exactly the arithmetic of its own section, so the results are
// those of running the chains one after the other.
template <int N>
class HalfBandFilter
{
  static constexpr int kPairs = (N + 1) / 2;

  // One register per pair of sections, one from each chain.
  struct Lanes
  {
    __m128d pair[kPairs];
  };
  // The state: what entered each pair at the previous step, and what left
  // the last one. What left pair p entered pair p + 1, so with these alone
  // every section has its previous input and output.
  struct State
  {
    __m128d previous[kPairs + 1];
  };

public:
  explicit HalfBandFilter(const std::array<double, N>& coefficients)
  {
    for (int p = 0; p < kPairs; ++p)
    {
      // With an odd N the second chain has one section less; its lane in the
      // last pair is never used.
      const double second = 2 * p + 1 < N ? coefficients[size_t(2 * p + 1)] : 0.0;
      mCoefficients.pair[p] = _mm_set_pd(second, coefficients[size_t(2 * p)]);
    }
    Clear();
  }

  void Clear()
  {
    for (__m128d& v : mState.previous)
      v = _mm_setzero_pd();
  }

  // A working copy of the filter for one block, local to the caller's loop
  // so that its state can stay in registers instead of being reloaded after
  // every store to an output; StoreTo hands the state back.
  class Running
  {
  public:
    explicit Running(const HalfBandFilter& filter)
      : mCoefficients(filter.mCoefficients)
      , mState(filter.mState)
    {
    }

    void StoreTo(HalfBandFilter& filter) const { filter.mState = mState; }

    // Both chains advance one sample: lane 0 of `x` enters the first chain,
    // lane 1 the second, and the chains' results come back in the same
    // lanes. Section i: y[n] = a * (x[n] - y[n-1]) + x[n-1], the all-pass
    // (a + z^-1) / (1 + a z^-1) at the lower rate.
    __m128d Step(__m128d x)
    {
      __m128d* previous = mState.previous;
      for (int p = 0; p < kPairs; ++p)
      {
        const __m128d y = _mm_add_pd(_mm_mul_pd(mCoefficients.pair[p], _mm_sub_pd(x, previous[p + 1])), previous[p]);
        previous[p] = x;
        // The second chain's value passes the unused lane of an odd N.
        x = N % 2 == 1 && p == kPairs - 1 ? _mm_move_sd(x, y) : y;
        if (p == kPairs - 1)
          previous[kPairs] = y;
      }
      return x;
    }

  private:
    Lanes mCoefficients;
    State mState;
  };

private:
  Lanes mCoefficients;
  State mState;
};

} // namespace iplug
