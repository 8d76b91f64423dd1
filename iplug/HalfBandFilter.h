#pragma once
#include <array>
#include <span>

namespace iplug {

// One 2x stage of polyphase IIR half-band filtering for one channel: two
// parallel chains of first-order all-pass sections running at the lower
// rate. The coefficients alternate between the chains: the first, third, ...
// form the first chain, the second, fourth, ... the second.
class HalfBandFilter
{
public:
  static constexpr int kMaxCoefficients = 12;

  // The coefficients must outlive the filter (they are static tables).
  explicit HalfBandFilter(std::span<const double> coefficients);

  void Clear();

  // nIn samples in, 2 x nIn out: each input sample goes through both chains,
  // the first chain's result then the second's.
  void Upsample(const double* in, double* out, int nIn);

  // 2 x nOut samples in, nOut out: the second sample of each pair goes
  // through the first chain, the first through the second, and the two
  // results are averaged.
  void Downsample(const double* in, double* out, int nOut);

private:
  // Both chains advance one sample each.
  void Step(double& first, double& second);

  std::span<const double> mCoefficients;
  // Per section: its previous input and previous output.
  std::array<double, kMaxCoefficients> mPrevIn{};
  std::array<double, kMaxCoefficients> mPrevOut{};
};

} // namespace iplug
