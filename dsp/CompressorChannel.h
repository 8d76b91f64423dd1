#pragma once
#include "iplug/RelaxedAtomic.h"

namespace tavrel {

// Feed-forward peak compressor of one channel. Its detector follows the
// excess of the signal over the threshold, with attack and release adapted
// to the programme sample by sample, a soft knee that widens with the depth
// of the threshold and a -30 dB gain floor. Runs at the oversampled rate.
struct CompressorChannel
{
  // Smallest gain applied during the latest Compress call (read after the
  // oversampled section to form the block's gain reduction).
  double blockMinGain = 1.0;
  double currentGain = 1.0;
  // Written by the parameter-change handler on any thread; each call reads
  // them once, so a change takes effect from the next call.
  iplug::RelaxedAtomic<double> ratio{1.0};
  iplug::RelaxedAtomic<double> thresholdLinear{1.0};
  iplug::RelaxedAtomic<double> thresholdDb{0.0};
  double envelope = 0.0;
  int sampleRate = 44100;
  double attackCoef = 0.001510573730669984;   // 15 ms at 44100 Hz
  double releaseCoef = 5.6687735593197175e-5; // 400 ms at 44100 Hz

  // Compresses n samples in place.
  void Compress(double* samples, int n);

  // Two channels in one loop, each on its own samples exactly as Compress:
  // their detectors do not depend on each other, so their per-sample work
  // overlaps.
  static void Compress(CompressorChannel& first, double* firstSamples, CompressorChannel& second,
                       double* secondSamples, int n);

  // A reset at a new rate: 15 ms attack and 400 ms release coefficients.
  void SetRate(int rate);

  // Derived values that the audio thread keeps for the rate and threshold
  // they were computed for.
  struct Limits
  {
    int rate = 0;
    bool valid = false;
    // Detector coefficients at the limits of the attack and release times.
    double fastAttack = 0.0, slowAttack = 0.0, fastRelease = 0.0, slowRelease = 0.0;
  } limits;
  struct QuietLevel
  {
    double thresholdDb = 0.0;
    bool valid = false;
    // An envelope at or below this gives no gain change at that threshold.
    double envelope = 0.0;
  } quiet;
};

} // namespace tavrel
