#pragma once

namespace tavrel {

// One biquad section of the RBJ cookbook low shelf (with shelf slope) for
// one channel. The analog stage runs it sample by sample; its state carries
// over from block to block.
struct LowShelf
{
  // normalizedFrequency is the corner frequency divided by the sample rate.
  // Only the coefficients change; the state stays.
  void Setup(double normalizedFrequency, double gainDb, double shelfSlope);

  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  // Direct Form I: the last two inputs and outputs, so that new coefficients
  // take over smoothly from a running signal.
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

} // namespace tavrel
