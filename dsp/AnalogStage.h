#pragma once
#include "dsp/LowShelf.h"
#include "iplug/RelaxedAtomic.h"

#include <cstdint>

namespace tavrel {

// Pre-emphasis shelves (sections 0, 1) and the matching de-emphasis (2, 3).
struct EmphasisFilterBank
{
  int sampleRate = 44100;
  LowShelf sections[4];
};

// First-order DC blocker; the stage runs it sample by sample.
struct OnePoleHighPass
{
  double prevOut = 0.0;
  double prevIn = 0.0;
  double b0 = 0.0, b1 = 0.0, a1 = 0.0;
};

// Two-word hiss generator; every stage starts from the same words.
struct HissNoise
{
  float scale = 4.656612873077393e-10f; // 2^-31
  uint32_t stateA = 0x67452301u;
  uint32_t stateB = 0xefcdab89u;
};

// The colour of an analog circuit for one channel: headroom, DC blocking,
// emphasis saturation, a biased saturator, hiss and a final clip.
class AnalogStage
{
public:
  // Draws the component tolerance from the C library's generator.
  AnalogStage();

  void InitEmphasisFilters();
  void SetupForRate(int rate);
  // Recomputes what depends on drive and headroom: the high-pass
  // coefficients and the headroom gain.
  void UpdateDriveAndHeadroom();
  // Processes n samples in place. Every step runs sample by sample, one
  // after the other, which gives exactly the results of running each step
  // over the whole block in turn; "analog", "hiss" and the gain are read
  // once per call.
  void ProcessSamples(double* samples, int n);
  // Two stages (two channels) at once, one per lane of SSE2 registers, each
  // with exactly the results of its own ProcessSamples.
  static void ProcessSamples(AnalogStage& first, double* firstSamples, AnalogStage& second, double* secondSamples,
                             int n);

  static double RationalTanh(double v);
  static double UnitClip(double v);

  int sampleRate = 44100;
  iplug::RelaxedAtomic<bool> hissOn{true};
  iplug::RelaxedAtomic<bool> analogOff{false};
  double drive = 0.0;
  double headroomGain = 0.0;
  double headroomDb = 18.0;
  double tolerance = 0.0;
  iplug::RelaxedAtomic<double> gain{1.0};
  double noiseLevel = 3.1622776601691746e-6; // -110 dB
  EmphasisFilterBank emphasis;
  OnePoleHighPass inputHighPass;
  OnePoleHighPass outputHighPass;
  HissNoise noise;
};

} // namespace tavrel
