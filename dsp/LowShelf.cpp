/*
 * Computes a LowShelf's coefficients from corner frequency, gain and slope, each divided by a0;
 * the filter state is left untouched.
 */
#include "dsp/LowShelf.h"

#include <cmath>
#include <numbers>

namespace tavrel {

void LowShelf::Setup(double normalizedFrequency, double gainDb, double shelfSlope)
{
  // +6 dB gives A = 10^0.15 ≈ 1.41, the square root of the linear gain.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * std::numbers::pi * normalizedFrequency;
  const double cosW0 = std::cos(w0);
  // A slope of 1 zeroes the (A + 1/A) term, leaving sqrt(2) under the root.
  const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / shelfSlope - 1.0) + 2.0);
  const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * alpha;

  const double a0 = (A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha;
  b0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha) / a0;
  b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0) / a0;
  b2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha) / a0;
  a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0) / a0;
  a2 = ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha) / a0;
}

} // namespace tavrel
