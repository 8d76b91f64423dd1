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
// coefficients take over smoothly from a running signal. The state lives in
// locals for the block: stores to the buffer could otherwise alias it.
void LowShelf::Process(double* samples, int n)
{
  double x1 = mX1, x2 = mX2, y1 = mY1, y2 = mY2;
  for (int i = 0; i < n; ++i)
  {
    const double x = samples[i];
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    samples[i] = y;
  }
  mX1 = x1;
  mX2 = x2;
  mY1 = y1;
  mY2 = y2;
}

} // namespace tavrel
