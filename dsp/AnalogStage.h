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

// First-order DC blocker.
struct OnePoleHighPass
{
  double prevOut = 0.0;
  double prevIn = 0.0;
  double b0 = 0.0, b1 = 0.0, a1 = 0.0;

  void Process(double* samples, int n);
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
  void ProcessSamples(double* samples, int n);
  void EmphasisSaturate(double* samples, int n);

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
