#pragma once
#include <array>

namespace iplug {

// One 2x stage of polyphase IIR half-band filtering for one channel: two
// parallel chains of first-order all-pass sections running at the lower
// rate. The N coefficients alternate between the chains: the first, third,
// ... form the first chain, the second, fourth, ... the second.
template <int N>
class HalfBandFilter
{
public:
  explicit HalfBandFilter(const std::array<double, N>& coefficients)
    : mCoefficients(coefficients)
  {
  }

  void Clear()
  {
    mPrevIn.fill(0.0);
    mPrevOut.fill(0.0);
  }

  // nIn samples in, 2 x nIn out: each input sample goes through both chains,
  // the first chain's result then the second's.
  void Upsample(const double* in, double* out, int nIn)
  {
    Sections sections(*this);
    for (int i = 0; i < nIn; ++i)
    {
      double first = in[i];
      double second = in[i];
      sections.Step(first, second);
      out[2 * i] = first;
      out[2 * i + 1] = second;
    }
    sections.StoreTo(*this);
  }

  // 2 x nOut samples in, nOut out: the second sample of each pair goes
  // through the first chain, the first through the second, and the two
  // results are averaged.
  void Downsample(const double* in, double* out, int nOut)
  {
    Sections sections(*this);
    for (int i = 0; i < nOut; ++i)
    {
      double first = in[2 * i + 1];
      double second = in[2 * i];
      sections.Step(first, second);
      out[i] = (first + second) * 0.5;
    }
    sections.StoreTo(*this);
  }

private:
  // A working copy of the filter for one block, local to the loop so that
  // its state can live in registers instead of being reloaded after every
  // store to the output.
  struct Sections
  {
    explicit Sections(const HalfBandFilter& filter)
      : coefficients(filter.mCoefficients)
      , prevIn(filter.mPrevIn)
      , prevOut(filter.mPrevOut)
    {
    }

    void StoreTo(HalfBandFilter& filter) const
    {
      filter.mPrevIn = prevIn;
      filter.mPrevOut = prevOut;
    }

    // Both chains advance one sample each. Section i:
    // y[n] = a * (x[n] - y[n-1]) + x[n-1], the all-pass
    // (a + z^-1) / (1 + a z^-1) at the lower rate.
    void Step(double& first, double& second)
    {
      for (int i = 0; i < N; ++i)
      {
        double& x = (i % 2 == 0) ? first : second;
        const double y = coefficients[i] * (x - prevOut[i]) + prevIn[i];
        prevIn[i] = x;
        prevOut[i] = y;
        x = y;
      }
    }

    std::array<double, N> coefficients;
    std::array<double, N> prevIn;
    std::array<double, N> prevOut;
  };

  std::array<double, N> mCoefficients;
  std::array<double, N> mPrevIn{};
  std::array<double, N> mPrevOut{};
};

} // namespace iplug
