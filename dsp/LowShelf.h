#pragma once

namespace tavrel {

// One biquad section of the RBJ cookbook low shelf (with shelf slope),
// processing one channel in place and keeping its state between calls.
class LowShelf
{
public:
  // normalizedFrequency is the corner frequency divided by the sample rate.
  void Setup(double normalizedFrequency, double gainDb, double shelfSlope);
  void Process(double* samples, int n);

  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

private:
  double mX1 = 0.0, mX2 = 0.0, mY1 = 0.0, mY2 = 0.0;
};

} // namespace tavrel
