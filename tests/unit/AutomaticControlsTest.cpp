/*
 * Drives a whole processing plugin with steady 512-sample blocks to check the automatic controls:
 * auto gain writes the input trim, auto gain reduction moves the threshold, and a stopped
 * transport switches both off. Each case builds a fresh plugin, sets parameters as the host would,
 * runs blocks and then reads parameter values, the DSP-changed flag and the recorded
 * notifications.
 */
#include "ProcessingFixture.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

void FillSteady(Block& block, double value)
{
  for (auto& channel : block.in)
    std::fill(channel.begin(), channel.end(), value);
}

// Processes one block of a steady signal and returns the input trim after it.
double RunSteadyBlock(RecordingPlugin& plugin, double value)
{
  Block block(512);
  FillSteady(block, value);
  plugin.ProcessBlock(block.Inputs(), block.Outputs(), 512);
  // Reads the parameter, so the value shows what the DSP wrote back for the host.
  return plugin.GetParam(kParamInputTrim)->Value();
}

TEST(AutomaticControls, TransportStopSwitchesBothOff)
{
  auto plugin = MakeProcessingPlugin(44100, 512);
  HostSets(*plugin, kParamAutoGain, 1);
  HostSets(*plugin, kParamAutoGR, 1);
  RunSteadyBlock(*plugin, 0.0);
  // The transport was never reported running here, so stopping cannot be detected.
  EXPECT_EQ(plugin->GetParam(kParamAutoGain)->Value(), 1.0) << "a transport never seen running never stops";

  plugin->SetTransportIsRunning(true);
  RunSteadyBlock(*plugin, 0.0);
  plugin->SetTransportIsRunning(false);
  plugin->Forget();
  RunSteadyBlock(*plugin, 0.0);
  EXPECT_EQ(plugin->GetParam(kParamAutoGain)->Value(), 0.0);
  EXPECT_EQ(plugin->GetParam(kParamAutoGR)->Value(), 0.0);
  // Exactly these two switches must be reported, in this order.
  EXPECT_EQ(plugin->InformedIndices(), (std::vector<int>{kParamAutoGain, kParamAutoGR}));
  EXPECT_TRUE(plugin->paramsChangedByDsp);
}

// Steady levels: 0.1 reads 1.9 on the VU scale, 0.03 about -8.6.
TEST(AutomaticControls, AutoGainTrimsTooLoudAndTooQuietInputs)
{
  auto loud = MakeProcessingPlugin(44100, 512);
  HostSets(*loud, kParamAutoGain, 1);
  const double firstTrim = RunSteadyBlock(*loud, 0.1);
  EXPECT_NEAR(firstTrim, -1.9, 1e-6);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(RunSteadyBlock(*loud, 0.1), firstTrim);

  auto quiet = MakeProcessingPlugin(44100, 512);
  HostSets(*quiet, kParamAutoGain, 1);
  // Expected reading for a 0.03 level: its dB times the VU scale plus 18, about -8.6, so the first
  // trim is about +8.6 dB.
  const double quietLevel = AmpToDb(0.03 * 1.566751070108135) + 18.0;
  EXPECT_NEAR(RunSteadyBlock(*quiet, 0.03), -quietLevel, 1e-6);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(RunSteadyBlock(*quiet, 0.03), 0.0, 0.01) << "block " << i;
  EXPECT_TRUE(quiet->paramsChangedByDsp);
}

TEST(AutomaticControls, AutoGainStaysWithinTheTrimRange)
{
  const struct
  {
    double value, trim;
  } cases[] = {{0.0005, 15.0}, {1e-5, 0.0}, {0.0, 0.0}};
  for (const auto& c : cases)
  {
    auto plugin = MakeProcessingPlugin(44100, 512);
    HostSets(*plugin, kParamAutoGain, 1);
    EXPECT_EQ(RunSteadyBlock(*plugin, c.value), c.trim) << c.value;
  }
  auto hot = MakeProcessingPlugin(44100, 512);
  HostSets(*hot, kParamAutoGain, 1);
  HostSets(*hot, kParamAutoGainTarget, 0);
  // Full scale reads about 21.9 dB, so with target 0 the trim must be a cut that stays within -30
  // dB.
  const double trim = RunSteadyBlock(*hot, 1.0);
  EXPECT_GE(trim, -30.0);
  EXPECT_LT(trim, 0.0);
}

struct NudgeCase
{
  const char* label;
  double threshold, ratio, signal, heldBefore;
  bool compIn;
  double expectedThreshold;
  bool raisesFlag;
  double heldAfter;
};

TEST(AutomaticControls, AutoGainReductionNudgesTheThreshold)
{
  // The expected thresholds map -60..0 dB to 0..1, with -40 dB at 1/3; lowering scales that
  // fraction by 0.99 and raising by 1.01, e.g. 0 dB becomes -60 + 60·0.99 = -0.6 dB, and grHold
  // keeps the factor.
  const double n = 20.0 / 60.0;
  const NudgeCase cases[] = {
    {"too little reduction lowers", 0, 4, 0.1, 1.0, true, -60.0 + 60.0 * 0.99, true, 0.99},
    {"too much reduction raises", -40, 20, 0.9, 1.0, true, -60.0 + 60.0 * (n * 1.01), true, 1.01},
    {"at the target stays", 0, 4, 0.1, DbToAmp(-5.0), true, 0.0, true, DbToAmp(-5.0)},
    {"stuck at -60 lowering", -60, 1, 0.1, 1.0, true, -60.0, true, 0.99},
    {"stuck at -60 raising", -60, 20, 0.9, 1.0, true, -60.0, true, 1.01},
    {"comp. in off", 0, 4, 0.1, 1.0, false, 0.0, false, 1.0},
    {"input at or below -60", 0, 4, 0.0, 1.0, true, 0.0, false, 1.0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    auto plugin = MakeProcessingPlugin(44100, 512);
    HostSets(*plugin, kParamThreshold, c.threshold);
    HostSets(*plugin, kParamRatio, c.ratio);
    HostSets(*plugin, kParamCompIn, c.compIn ? 1 : 0);
    HostSets(*plugin, kParamAutoGR, 1);
    // grHold is preset and the flag cleared after the HostSets calls, so only this block's changes
    // count.
    plugin->grHold = c.heldBefore;
    plugin->paramsChangedByDsp = false;
    RunSteadyBlock(*plugin, c.signal);
    EXPECT_NEAR(plugin->GetParam(kParamThreshold)->Value(), c.expectedThreshold, 1e-12);
    EXPECT_EQ(bool(plugin->paramsChangedByDsp), c.raisesFlag);
    // Cases that expect 1.0 leave grHold unchecked.
    if (c.heldAfter != 1.0)
    {
      EXPECT_EQ(plugin->grHold, c.heldAfter);
    }
  }
}

} // namespace
} // namespace tavrel::test
