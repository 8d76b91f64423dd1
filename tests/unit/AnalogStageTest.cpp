/*
 * Checks the saturating analog stage against fixed numbers: its rational tanh and unit clip, the
 * tolerance each stage draws from rand when constructed, the high-pass corners that tolerance
 * sets, the small-signal and analog-off gains, the hiss generator and the loop that runs two
 * stages together. Helpers configure a stage and call SetupForRate, build 44.1 kHz sines, and
 * measure one frequency's settled amplitude with a single-bin Fourier sum. The comparisons between
 * stages rely on processing being deterministic once tolerance and switches are fixed, so equal
 * setups must give bit-identical output.
 */
#include "dsp/AnalogStage.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace tavrel {
namespace {

constexpr int kRate = 44100;
// Gain that the analog-off path gives a sine, checked both against the peak of a short run and
// against the settled amplitude.
constexpr double kLift = 1.25458;

// Overwrites the tolerance drawn at construction so the corners are known, then calls SetupForRate
// last so the coefficients follow these fields; a tolerance of 0 gives the 3 Hz corners.
void Configure(AnalogStage& stage, bool analogOn, bool hissOn, double tolerance = 0.0)
{
  stage.tolerance = tolerance;
  stage.analogOff = !analogOn;
  stage.hissOn = hissOn;
  stage.SetupForRate(kRate);
}

std::vector<double> Sine(double amplitude, double hz, int n)
{
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
  return x;
}

// Amplitude of the hz component over one second after the first, which
// leaves time for the 3 Hz high-passes to settle; whole cycles only.
double SettledAmplitude(AnalogStage& stage, double amplitude, double hz)
{
  std::vector<double> x = Sine(amplitude, hz, 2 * kRate);
  stage.ProcessSamples(x.data(), static_cast<int>(x.size()));
  double re = 0.0, im = 0.0;
  // For an integer hz the second second spans whole cycles, so other integer-frequency components
  // cancel, and 2·|X|/N turns the bin into a peak amplitude.
  for (int i = kRate; i < 2 * kRate; ++i)
  {
    const double w = 2.0 * std::numbers::pi * hz * i / kRate;
    re += x[i] * std::cos(w);
    im += x[i] * std::sin(w);
  }
  return 2.0 * std::hypot(re, im) / kRate;
}

double Peak(const std::vector<double>& x)
{
  double peak = 0.0;
  for (double v : x)
    peak = std::max(peak, std::fabs(v));
  return peak;
}

double HighPassCornerHz(const OnePoleHighPass& hp, int rate)
{
  // Inverts a1 = exp(-2π·fc/rate), the one-pole form this test assumes, giving fc =
  // -ln(a1)·rate/2π.
  return -std::log(hp.a1) * rate / (2.0 * std::numbers::pi);
}

TEST(AnalogStage, RationalTanhIsOddBoundedWithSlopeBelowOne)
{
  // A tiny input over its output gives the slope at zero, 0.97124, so the curve starts below unit
  // slope; 0.7617 at 1 lies close to tanh(1).
  EXPECT_NEAR(AnalogStage::RationalTanh(1e-9) / 1e-9, 0.97124, 1e-5);
  EXPECT_NEAR(AnalogStage::RationalTanh(1.0), 0.7617, 1e-4);
  for (double v : {1e-3, 0.3, 0.5, 1.0, 2.5, 40.0})
  {
    // Exact equality: the curve must be odd to the last bit, not just nearly.
    EXPECT_EQ(AnalogStage::RationalTanh(-v), -AnalogStage::RationalTanh(v)) << v;
    EXPECT_LT(AnalogStage::RationalTanh(v), 1.0) << v;
  }
}

TEST(AnalogStage, UnitClipLimitsToFullScale)
{
  const struct { double in, out; } cases[] = {{-7.0, -1.0}, {-1.0, -1.0}, {-0.25, -0.25}, {0.0, 0.0}, {0.75, 0.75}, {1.0, 1.0}, {3.0, 1.0}};
  for (const auto& c : cases)
    EXPECT_EQ(AnalogStage::UnitClip(c.in), c.out) << c.in;
}

TEST(AnalogStage, HeadroomGainUsesTheSignalPathConstant)
{
  AnalogStage stage;
  // The headroom gain is set at construction and SetupForRate does not change it, whatever the
  // rate.
  EXPECT_EQ(stage.headroomGain, 7.943282347242489);
  stage.SetupForRate(96000);
  EXPECT_EQ(stage.headroomGain, 7.943282347242489);
}

TEST(AnalogStage, EachStageDrawsItsToleranceOnce)
{
  constexpr unsigned kSeed = 20261212;
  // Records the first five values of a fixed seed, then reseeds so the four stages built next see
  // the same sequence; each must take exactly one draw, mapped by (r % 20 - 9) / 100, and the
  // fifth value must still be unread.
  std::srand(kSeed);
  int draws[5];
  for (int& r : draws)
    r = std::rand();

  std::srand(kSeed);
  AnalogStage stages[4];
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(stages[i].tolerance, (draws[i] % 20 - 9) / 100.0) << i;
  EXPECT_EQ(std::rand(), draws[4]);
}

TEST(AnalogStage, TolerancesAndHighPassCornersStayInRange)
{
  std::srand(1);
  for (int i = 0; i < 200; ++i)
  {
    AnalogStage stage;
    // Tolerance must be a whole number of hundredths from -9 to +10; the 1e-9 margins absorb
    // rounding in the product.
    const double steps = stage.tolerance * 100.0;
    EXPECT_EQ(stage.tolerance, std::round(steps) / 100.0);
    EXPECT_GE(steps, -9.0 - 1e-9);
    EXPECT_LE(steps, 10.0 + 1e-9);
  }

  // The cases fit a corner of 3 Hz plus 5 Hz per unit of tolerance, whatever the rate: -0.09 gives
  // 3 - 0.45 = 2.55 Hz, 0.10 gives 3.5 Hz.
  const struct { double tolerance; int rate; double cornerHz; } cases[] = {
    {-0.09, 44100, 2.55}, {0.0, 44100, 3.0}, {0.10, 44100, 3.5}, {-0.09, 96000, 2.55}, {0.10, 96000, 3.5}};
  for (const auto& c : cases)
  {
    AnalogStage stage;
    stage.tolerance = c.tolerance;
    stage.SetupForRate(c.rate);
    // The single-precision ratio moves the corner by far less than 1e-5 Hz.
    EXPECT_NEAR(HighPassCornerHz(stage.inputHighPass, c.rate), c.cornerHz, 1e-5) << c.tolerance << " @ " << c.rate;
    // Both high-passes share one design, and b1 = -b0 puts a zero at DC.
    EXPECT_EQ(stage.outputHighPass.a1, stage.inputHighPass.a1);
    EXPECT_EQ(stage.outputHighPass.b0, stage.inputHighPass.b0);
    EXPECT_EQ(stage.inputHighPass.b1, -stage.inputHighPass.b0);
  }
}

TEST(AnalogStage, AnalogOffOnlyLiftsAndPassesBeyondFullScale)
{
  for (double gain : {1.0, DbToAmp(-6.0)})
  {
    AnalogStage stage;
    Configure(stage, false, false);
    stage.gain = gain;
    std::vector<double> x = Sine(1.5, 1000.0, kRate / 10);
    stage.ProcessSamples(x.data(), static_cast<int>(x.size()));
    // With analog off nothing clips: a 1.5 peak comes out near 1.5·kLift·gain, above full scale.
    EXPECT_GT(Peak(x), 1.5 * kLift * gain * 0.999) << gain;

    // A second fresh stage, so the settled measurement starts from zero filter memory.
    AnalogStage settled;
    Configure(settled, false, false);
    settled.gain = gain;
    EXPECT_NEAR(SettledAmplitude(settled, 1.5, 1000.0) / (1.5 * gain), kLift, 1e-4) << gain;
  }
}

TEST(AnalogStage, QuietSineLeavesAbout0415DbLower)
{
  // The two 3 Hz high-passes take about 0.03 dB more at 50 Hz.
  const struct { double hz, toleranceDb; } cases[] = {{50.0, 0.035}, {100.0, 0.01}, {1000.0, 0.001}, {5000.0, 0.001}};
  for (const auto& c : cases)
  {
    AnalogStage stage;
    Configure(stage, true, false);
    // Gain in dB of a 0.001 sine after settling, relative to its input amplitude.
    const double gainDb = AmpToDb(SettledAmplitude(stage, 0.001, c.hz) / 0.001);
    EXPECT_NEAR(gainDb, -0.415, c.toleranceDb) << c.hz;
  }
}

TEST(AnalogStage, FreshStageDrainsTheSaturatorOffsetThroughTheOutputHighPass)
{
  AnalogStage stage;
  Configure(stage, true, false);
  std::vector<double> x(kRate / 5, 0.0);
  stage.ProcessSamples(x.data(), static_cast<int>(x.size()));

  // Silent input still yields an offset at the first sample, which the output high-pass then
  // drains.
  EXPECT_NEAR(x[0], 4.84e-4, 0.005e-4);
  const auto belowOneOverE = std::find_if(x.begin(), x.end(), [&](double v) { return v < x[0] / std::numbers::e; });
  ASSERT_NE(belowOneOverE, x.end());
  // The index of the first sample below x[0]/e, in ms, is the decay time constant: a 3 Hz corner
  // gives 1/(2π·3) ≈ 53.05 ms.
  EXPECT_NEAR((belowOneOverE - x.begin()) * 1000.0 / kRate, 53.0, 0.5);
}

TEST(AnalogStage, HissIsOneSequenceInEveryStage)
{
  constexpr int n = kRate;
  AnalogStage stages[4];
  std::vector<double> outputs[4];
  for (int s = 0; s < 4; ++s)
  {
    // Equal corners, so that only the hiss can tell the stages apart.
    Configure(stages[s], false, true);
    outputs[s].assign(n, 0.0);
    // Different block sizes: the generator carries on between calls.
    const int block = 1 + 97 * s;
    for (int i = 0; i < n; i += block)
      stages[s].ProcessSamples(outputs[s].data() + i, std::min(block, n - i));
  }
  for (int s = 1; s < 4; ++s)
    EXPECT_EQ(outputs[s], outputs[0]) << s;

  const double peak = Peak(outputs[0]);
  EXPECT_GT(peak, 2.4e-5);
  EXPECT_LT(peak, 2.7e-5);

  // The first values follow the two words before the high-passes have had
  // time to shape them.
  const double step = std::ldexp(1.0, -31) * stages[0].noiseLevel * stages[0].headroomGain;
  // Words a fresh stage's generator must start from; the loop replays its update to predict the
  // first eight outputs.
  std::uint64_t a = 0x67452301u, b = 0xefcdab89u;
  for (int i = 0; i < 8; ++i)
  {
    a ^= b;
    // Reads b as a signed 32-bit value before scaling.
    const double value = b >= 0x80000000u ? static_cast<double>(b) - 4294967296.0 : static_cast<double>(b);
    b = (b + a) & 0xffffffffu;
    EXPECT_NEAR(outputs[0][i], value * step, 1e-7) << i;
  }
}

TEST(AnalogStage, EmptyBlocksAndRedesignsKeepEveryState)
{
  AnalogStage changed, untouched;
  Configure(changed, true, true);
  Configure(untouched, true, true);
  std::vector<double> first = Sine(0.7, 440.0, 1000);
  std::vector<double> firstAgain = first;
  changed.ProcessSamples(first.data(), 1000);
  untouched.ProcessSamples(firstAgain.data(), 1000);

  double sample = 0.25;
  // A zero-length call must leave the buffer alone and advance no state.
  changed.ProcessSamples(&sample, 0);
  EXPECT_EQ(sample, 0.25);
  // Redesigning for another rate and back must keep filter memories and generator words, so the
  // next block matches the stage that was never touched.
  changed.SetupForRate(96000);
  changed.SetupForRate(kRate);
  EXPECT_EQ(changed.sampleRate, kRate);
  EXPECT_EQ(changed.emphasis.sampleRate, kRate);

  std::vector<double> second = Sine(0.7, 440.0, 1000);
  std::vector<double> secondAgain = second;
  changed.ProcessSamples(second.data(), 1000);
  untouched.ProcessSamples(secondAgain.data(), 1000);
  // Exact equality includes the hiss, so the generator state has to survive as well.
  EXPECT_EQ(second, secondAgain);
}

TEST(AnalogStage, OutputStaysWithinFullScaleWithAnalogOn)
{
  // The final clip may land a few units in the last place beyond 1.
  const double limit = 1.0 + 4 * std::numeric_limits<double>::epsilon();
  // A 3100 Hz partial at half amplitude joins the 60 Hz sine, so peaks reach up to 1.5 times the
  // amplitude before the gain, and +20 dB drives a full-scale sine far into the clip.
  const struct { double gain, amplitude; } cases[] = {{1.0, 0.5}, {1.0, 4.0}, {DbToAmp(20.0), 1.0}, {DbToAmp(20.0), 0.05}};
  for (const auto& c : cases)
  {
    AnalogStage stage;
    Configure(stage, true, true);
    stage.gain = c.gain;
    std::vector<double> x = Sine(c.amplitude, 60.0, kRate);
    for (int i = 0; i < kRate; ++i)
      x[i] += c.amplitude * 0.5 * std::sin(2.0 * std::numbers::pi * 3100.0 * i / kRate);
    stage.ProcessSamples(x.data(), kRate);
    EXPECT_LE(Peak(x), limit) << c.gain << " x " << c.amplitude;
    // The lower bound shows the stage did not silence the signal.
    EXPECT_GT(Peak(x), 0.5) << c.gain << " x " << c.amplitude;
  }
}

// Two stages in the lanes of one loop give exactly what each gives alone,
// for every switch setting and for lengths around the chunk the steps run
// over; stages whose switches differ (a change landing between two reads)
// each keep their own.
TEST(AnalogStage, TwoStagesTogetherMatchEachStageAlone)
{
  // The last row gives the two stages different switches.
  const struct { bool analogFirst, hissFirst, analogSecond, hissSecond; } switches[] = {
    {true, true, true, true}, {true, false, true, false}, {false, true, false, true},
    {false, false, false, false}, {true, true, false, false}};
  for (const auto& sw : switches)
    for (int n : {0, 1, 7, 8, 9, 100, 513})
    {
      SCOPED_TRACE(testing::Message() << sw.analogFirst << sw.hissFirst << sw.analogSecond << sw.hissSecond << " n " << n);
      AnalogStage alone[2], together[2];
      for (AnalogStage* pair : {alone, together})
      {
        // Different tolerances give the two stages different high-pass corners, and the second
        // also gets 7.5 dB more gain.
        Configure(pair[0], sw.analogFirst, sw.hissFirst, -0.09);
        Configure(pair[1], sw.analogSecond, sw.hissSecond, 0.1);
        pair[1].gain = DbToAmp(7.5);
        // The second stage's generator a few steps ahead of the first's.
        std::vector<double> warmUp(5, 0.0);
        // Five samples through the second stage alone move its generator and filters ahead, so the
        // two start out of step.
        pair[1].ProcessSamples(warmUp.data(), 5);
      }
      std::vector<double> first = Sine(0.9, 220.0, n), second = Sine(1.7, 3100.0, n);
      std::vector<double> firstAlone = first, secondAlone = second;
      // Three blocks in a row, compared after each, so state carried between calls must match too;
      // n = 0 checks that an empty call changes nothing.
      for (int block = 0; block < 3; ++block)
      {
        alone[0].ProcessSamples(firstAlone.data(), n);
        alone[1].ProcessSamples(secondAlone.data(), n);
        AnalogStage::ProcessSamples(together[0], first.data(), together[1], second.data(), n);
        ASSERT_EQ(first, firstAlone);
        ASSERT_EQ(second, secondAlone);
      }
      for (int s = 0; s < 2; ++s)
      {
        // After the last block the generator words and filter memories must match bit for bit, not
        // just the output.
        EXPECT_EQ(together[s].noise.stateA, alone[s].noise.stateA);
        EXPECT_EQ(together[s].noise.stateB, alone[s].noise.stateB);
        EXPECT_EQ(together[s].inputHighPass.prevOut, alone[s].inputHighPass.prevOut);
        EXPECT_EQ(together[s].outputHighPass.prevOut, alone[s].outputHighPass.prevOut);
        EXPECT_EQ(together[s].emphasis.sections[3].y1, alone[s].emphasis.sections[3].y1);
      }
    }
}

} // namespace
} // namespace tavrel
