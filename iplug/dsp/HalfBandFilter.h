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
// The filter runs in SSE2 registers: for one channel the two chains side by
// side, the first chain in lane 0 (Running); for two channels, each chain
// with one channel per lane (RunningPair). Every lane does exactly the
// arithmetic of its own section, so the results are those of running each
// chain of each channel on its own.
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

  // Working copies of two filters (two channels) for one block, one channel
  // per lane: each instruction advances a section of one chain in both
  // channels, so the two channels' recurrences share the same latency.
  class RunningPair
  {
  public:
    RunningPair(const HalfBandFilter& a, const HalfBandFilter& b)
    {
      for (int j = 0; j < kFirst; ++j)
        mFirst.coefficient[j] = _mm_unpacklo_pd(a.mCoefficients.pair[j], a.mCoefficients.pair[j]);
      for (int j = 0; j < kSecond; ++j)
        mSecond.coefficient[j] = _mm_unpackhi_pd(a.mCoefficients.pair[j], a.mCoefficients.pair[j]);
      for (int j = 0; j <= kFirst; ++j)
        mFirst.previous[j] = _mm_unpacklo_pd(a.mState.previous[j], b.mState.previous[j]);
      for (int j = 0; j <= kSecond; ++j)
        mSecond.previous[j] = _mm_unpackhi_pd(a.mState.previous[j], b.mState.previous[j]);
    }

    void StoreTo(HalfBandFilter& a, HalfBandFilter& b) const
    {
      for (int j = 0; j <= kFirst; ++j)
      {
        // With an odd N the last register's second lane is the unused one;
        // it keeps what it held.
        const __m128d secondA = j <= kSecond ? _mm_unpacklo_pd(mSecond.previous[j], mSecond.previous[j])
                                             : _mm_unpackhi_pd(a.mState.previous[j], a.mState.previous[j]);
        const __m128d secondB = j <= kSecond ? _mm_unpackhi_pd(mSecond.previous[j], mSecond.previous[j])
                                             : _mm_unpackhi_pd(b.mState.previous[j], b.mState.previous[j]);
        a.mState.previous[j] = _mm_unpacklo_pd(mFirst.previous[j], secondA);
        b.mState.previous[j] = _mm_unpackhi_pd(mFirst.previous[j], secondB);
      }
    }

    // Upsampling: x holds one input sample of each channel; first and
    // second receive the two output samples of each, in that order.
    void Up(__m128d x, __m128d& first, __m128d& second)
    {
      first = mFirst.Step(x);
      second = mSecond.Step(x);
    }

    // Downsampling: two consecutive input samples of each channel in, one
    // output sample of each out.
    __m128d Down(__m128d earlier, __m128d later)
    {
      return _mm_mul_pd(_mm_add_pd(mFirst.Step(later), mSecond.Step(earlier)), _mm_set1_pd(0.5));
    }

  private:
    static constexpr int kFirst = (N + 1) / 2;
    static constexpr int kSecond = N / 2;

    // One chain of K sections; previous[j] is what entered section j at the
    // previous step, previous[K] what left the last one.
    template <int K>
    struct Chain
    {
      __m128d Step(__m128d x)
      {
        for (int j = 0; j < K; ++j)
        {
          const __m128d y = _mm_add_pd(_mm_mul_pd(coefficient[j], _mm_sub_pd(x, previous[j + 1])), previous[j]);
          previous[j] = x;
          x = y;
        }
        previous[K] = x;
        return x;
      }

      __m128d coefficient[K];
      __m128d previous[K + 1];
    };

    Chain<kFirst> mFirst;
    Chain<kSecond> mSecond;
  };

private:
  Lanes mCoefficients;
  State mState;
};

} // namespace iplug
