#include "dsp/LowShelf.h"

#include <cmath>
#include <numbers>

namespace tavrel {

void LowShelf::Setup(double normalizedFrequency, double gainDb, double shelfSlope)
{
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * std::numbers::pi * normalizedFrequency;
  const double cosW0 = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / shelfSlope - 1.0) + 2.0);
  const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * alpha;

  const double a0 = (A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha;
  b0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha) / a0;
  b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0) / a0;
  b2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha) / a0;
  a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0) / a0;
  a2 = ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha) / a0;
}

// Direct Form I: the state is the last two inputs and outputs, so new
// coefficients take over smoothly from a running signal.
void LowShelf::Process(double* samples, int n)
{
  for (int i = 0; i < n; ++i)
  {
    const double x = samples[i];
    const double y = b0 * x + b1 * mX1 + b2 * mX2 - a1 * mY1 - a2 * mY2;
    mX2 = mX1;
    mX1 = x;
    mY2 = mY1;
    mY1 = y;
    samples[i] = y;
  }
}

} // namespace tavrel
