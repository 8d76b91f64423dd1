/*
 * Runs a 2x half-band stage as two cascaded all-pass chains at the lower rate, even-indexed
 * coefficients on the first value of each pair and odd ones on the second; both resamplers go
 * through Step.
 */
#include "iplug/HalfBandFilter.h"

#include <cassert>

namespace iplug {

HalfBandFilter::HalfBandFilter(std::span<const double> coefficients)
  : mCoefficients(coefficients)
{
  assert(coefficients.size() <= kMaxCoefficients);
}

void HalfBandFilter::Clear()
{
  mPrevIn.fill(0.0);
  mPrevOut.fill(0.0);
}

void HalfBandFilter::Step(double& first, double& second)
{
  // Section i: y[n] = a * (x[n] - y[n-1]) + x[n-1], the all-pass
  // (a + z^-1) / (1 + a z^-1) at the lower rate.
  const int n = int(mCoefficients.size());
  for (int i = 0; i < n; ++i)
  {
    double& x = (i % 2 == 0) ? first : second;
    const double y = mCoefficients[i] * (x - mPrevOut[i]) + mPrevIn[i];
    mPrevIn[i] = x;
    mPrevOut[i] = y;
    x = y;
  }
}

void HalfBandFilter::Upsample(const double* in, double* out, int nIn)
{
  for (int i = 0; i < nIn; ++i)
  {
    double first = in[i];
    // Both chains take the same input; their results become the two output samples.
    double second = in[i];
    Step(first, second);
    out[2 * i] = first;
    out[2 * i + 1] = second;
  }
}

void HalfBandFilter::Downsample(const double* in, double* out, int nOut)
{
  for (int i = 0; i < nOut; ++i)
  {
    // The later input sample feeds the first chain and the earlier one the second; the output
    // averages the two chains.
    double first = in[2 * i + 1];
    double second = in[2 * i];
    Step(first, second);
    out[i] = (first + second) * 0.5;
  }
}

} // namespace iplug
