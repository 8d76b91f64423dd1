/*
 * Calls the parameter-change handler through HostSets on a RecordingPlugin and checks what reaches
 * the compressor channels, the analog stages, the host and the gain-reduction hold. Parameters a
 * case depends on are set directly with Set, and only the parameter under test goes through
 * HostSets. The recorded handled, informed and maxDepth fields show the order and nesting when one
 * change sets another parameter.
 */
#include "RecordingPlugin.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::test {
namespace {

::testing::AssertionResult WithinUlps(double actual, double expected, int ulps)
{
  // Steps from expected toward actual one representable double at a time. Once x reaches actual,
  // nextafter keeps it there, so success means actual lies within ulps steps. With ulps 0, only an
  // exact match passes.
  double x = expected;
  for (int i = 0; i < ulps; ++i)
    x = std::nextafter(x, actual);
  if (x == actual)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is more than " << ulps << " ulp from " << expected;
}

TEST(ParameterChange, ThresholdSetsBothChannelsAndReappliesTheRatio)
{
  RecordingPlugin plugin;
  // 4.7 reaches the channels as its whole part, 4.0.
  plugin.GetParam(kParamRatio)->Set(4.7);
  // Any value below 1.0 shows whether the threshold change restarted the hold at 1.0.
  plugin.grHold = 0.5;
  HostSets(plugin, kParamThreshold, -20.0);
  for (const auto& channel : plugin.compressorChannels)
  {
    EXPECT_EQ(channel.thresholdDb, -20.0);
    EXPECT_EQ(channel.thresholdLinear, std::exp(-20.0 * 0.1151292546497));
    EXPECT_EQ(channel.ratio, 4.0);
  }
  EXPECT_EQ(plugin.grHold, 1.0);
}

TEST(ParameterChange, SwitchesAndGainsReachTheStages)
{
  RecordingPlugin plugin;
  HostSets(plugin, kParamAnalog, 0.0);
  HostSets(plugin, kParamHiss, 0.0);
  HostSets(plugin, kParamOutGain, 6.0);
  HostSets(plugin, kParamBypass, 1.0);
  // Both channels of both analog stages follow the switches. The input stage gain stays at unity,
  // and out gain lands only on the post stage.
  for (int c = 0; c < 2; ++c)
  {
    for (const AnalogStage* stage : {&plugin.preStage[c], &plugin.postStage[c]})
    {
      EXPECT_TRUE(stage->analogOff);
      EXPECT_FALSE(stage->hissOn);
    }
    EXPECT_EQ(plugin.preStage[c].gain, 1.0);
    EXPECT_EQ(plugin.postStage[c].gain, DbToAmp(6.0));
  }
  EXPECT_TRUE(plugin.bypassOn);
}

struct MakeupCase
{
  double threshold, ratio, outputTrim, outGain;
};

TEST(ParameterChange, MakeupGainFollowsThresholdRatioAndTrim)
{
  // Trims of -3 and +3 both give 3 dB less than the untrimmed 10.605. -60 dB at ratio 20 gives 20,
  // the top of out gain's range, and ratio 1 gives 0.
  const MakeupCase cases[] = {
    {-20, 4, 0, 10.605}, {-20, 4, -3, 7.605}, {-20, 4, 3, 7.605}, {-60, 20, 0, 20.0}, {-20, 1, 0, 0.0},
    {-20, 2.9, 0, 9.264137931034481},
  };
  for (const auto& c : cases)
  {
    RecordingPlugin plugin;
    plugin.GetParam(kParamThreshold)->Set(c.threshold);
    plugin.GetParam(kParamRatio)->Set(c.ratio);
    plugin.GetParam(kParamOutputTrim)->Set(c.outputTrim);
    HostSets(plugin, kParamMakeupGain, 1.0);
    // The value is stored, then set again through its normalised form.
    EXPECT_TRUE(WithinUlps(plugin.GetParam(kParamOutGain)->Value(), c.outGain, 8))
      << "threshold " << c.threshold << " ratio " << c.ratio << " trim " << c.outputTrim;
    // The post stage gain follows the out gain value actually stored, not the expected one.
    EXPECT_EQ(plugin.postStage[0].gain, DbToAmp(plugin.GetParam(kParamOutGain)->Value()));
    // Out gain set from inside the handler raises the page flag.
    EXPECT_TRUE(plugin.paramsChangedByDsp);
  }
}

TEST(ParameterChange, RatioBelowTheNextWholeNumberCompressesAsItsWholePart)
{
  RecordingPlugin plugin;
  plugin.GetParam(kParamThreshold)->Set(-20);
  plugin.GetParam(kParamMakeupGain)->Set(1);
  HostSets(plugin, kParamRatio, 2.9);
  // Channels take the whole part, 2.0, while out gain matches the 2.9 row of the makeup table, so
  // makeup uses the ratio as set.
  EXPECT_EQ(plugin.compressorChannels[0].ratio, 2.0);
  EXPECT_EQ(plugin.compressorChannels[1].ratio, 2.0);
  EXPECT_TRUE(WithinUlps(plugin.GetParam(kParamOutGain)->Value(), 9.264137931034481, 4));
}

TEST(ParameterChange, RatioFromASinglePrecisionHostKeepsItsWholeNumber)
{
  RecordingPlugin plugin;
  // Normalised 3/19 is ratio 4 on the 1 to 20 range. Rounded to float, it maps back to just under
  // 4, as the ASSERT confirms.
  const float normalised = float((4.0 - 1.0) / 19.0);
  plugin.GetParam(kParamRatio)->SetNormalized(normalised);
  ASSERT_LT(plugin.GetParam(kParamRatio)->Value(), 4.0);
  plugin.HandleParameterChange(kParamRatio, iplug::kHost, -1);
  // The channels still get 4.0, so the whole part is not a plain truncation, which would give 3.
  EXPECT_EQ(plugin.compressorChannels[0].ratio, 4.0);
}

TEST(ParameterChange, MakeupOffLeavesOutGain)
{
  RecordingPlugin plugin;
  plugin.GetParam(kParamOutGain)->Set(3.0);
  plugin.GetParam(kParamThreshold)->Set(-40);
  HostSets(plugin, kParamMakeupGain, 0.0);
  // With makeup off, neither this ratio change nor the earlier threshold moves out gain, and the
  // host is told nothing.
  HostSets(plugin, kParamRatio, 10);
  EXPECT_EQ(plugin.GetParam(kParamOutGain)->Value(), 3.0);
  EXPECT_TRUE(plugin.informed.empty());
}

TEST(ParameterChange, LinkedTrimsMirrorTheInputTrim)
{
  const struct
  {
    double input, output;
  } cases[] = {{7.3, -7.3}, {-20, 15}, {0, 0}, {-15, 15}};
  for (const auto& c : cases)
  {
    RecordingPlugin plugin;
    plugin.GetParam(kParamLinkIO)->Set(1);
    HostSets(plugin, kParamInputTrim, c.input);
    EXPECT_TRUE(WithinUlps(plugin.GetParam(kParamOutputTrim)->Value(), c.output, 4)) << c.input;
    // Only the mirrored trim is reported to the host, not the input trim the host set.
    EXPECT_EQ(plugin.InformedIndices(), std::vector<int>{kParamOutputTrim});
    EXPECT_TRUE(plugin.paramsChangedByDsp);
  }
}

TEST(ParameterChange, LinkAndMakeupNestThreeDeepInOrder)
{
  RecordingPlugin plugin;
  plugin.GetParam(kParamLinkIO)->Set(1);
  plugin.GetParam(kParamMakeupGain)->Set(1);
  plugin.GetParam(kParamThreshold)->Set(-20);
  plugin.GetParam(kParamRatio)->Set(4);
  plugin.grHold = 0.3;
  HostSets(plugin, kParamInputTrim, 3.0);
  // Input trim 3 sets output trim to -3, which, with makeup on, sets out gain. Each change is
  // handled inside the previous one, three calls deep.
  EXPECT_EQ(plugin.handled, (std::vector<int>{kParamInputTrim, kParamOutputTrim, kParamOutGain}));
  EXPECT_EQ(plugin.InformedIndices(), (std::vector<int>{kParamOutputTrim, kParamOutGain}));
  EXPECT_EQ(plugin.maxDepth, 3);
  // The -3 output trim takes 3 dB off the 10.605 that -20 dB at ratio 4 gives.
  EXPECT_TRUE(WithinUlps(plugin.GetParam(kParamOutGain)->Value(), 10.605 - 3.0, 8));
  EXPECT_EQ(plugin.grHold, 1.0);
}

TEST(ParameterChange, AutoGainTargetRestartsLearning)
{
  RecordingPlugin plugin;
  plugin.inputAnalyser.learntGain = 3.0;
  plugin.inputAnalyser.loudestLevel = -10.0;
  plugin.grHold = 0.5;
  // A new target restarts learning: the learnt gain returns to unity and the loudest level to
  // -100.
  HostSets(plugin, kParamAutoGainTarget, 3);
  EXPECT_EQ(plugin.inputAnalyser.targetLevel, 3.0);
  EXPECT_EQ(plugin.inputAnalyser.learntGain, 1.0);
  EXPECT_EQ(plugin.inputAnalyser.loudestLevel, -100.0);
  // With auto GR and auto gain off, the hold and the page flag stay untouched.
  EXPECT_EQ(plugin.grHold, 0.5);
  EXPECT_FALSE(plugin.paramsChangedByDsp);

  plugin.GetParam(kParamAutoGR)->Set(1);
  plugin.GetParam(kParamAutoGain)->Set(1);
  // Once both are on, the same change also resets the hold and raises the flag.
  HostSets(plugin, kParamAutoGainTarget, 1);
  EXPECT_EQ(plugin.grHold, 1.0);
  EXPECT_TRUE(plugin.paramsChangedByDsp);
}

// Which changes restart the gain-reduction hold and raise the page flag.
TEST(ParameterChange, HoldResetsAndFlags)
{
  const struct
  {
    int idx;
    double value;
    bool resetsHold, raisesFlag;
  } cases[] = {
    {kParamThreshold, -10, true, false}, {kParamRatio, 3, true, false},     {kParamOutGain, 2, false, false},
    {kParamCompIn, 0, false, false},     {kParamAnalog, 0, true, false},    {kParamHiss, 0, false, false},
    {kParamTargetGR, -3, true, false},   {kParamAutoGR, 1, true, true},     {kParamInputTrim, 2, true, false},
    {kParamOutputTrim, 2, false, false}, {kParamLinkIO, 1, false, false},   {kParamMakeupGain, 0, false, false},
    {kParamAutoGain, 1, false, true},    {kParamBypass, 1, false, false},   {kParamOversampling, 2, true, false},
    {kParamDryWet, 50, false, false},
  };
  for (const auto& c : cases)
  {
    RecordingPlugin plugin;
    // Cleared so that only a change which forces a reset can set it again.
    plugin.forceReset = false;
    plugin.grHold = 0.5;
    HostSets(plugin, c.idx, c.value);
    EXPECT_EQ(plugin.grHold == 1.0, c.resetsHold) << plugin.GetParam(c.idx)->GetName();
    EXPECT_EQ(bool(plugin.paramsChangedByDsp), c.raisesFlag) << plugin.GetParam(c.idx)->GetName();
    // Of all the parameters, only oversampling forces a reset of the processing.
    EXPECT_EQ(bool(plugin.forceReset), c.idx == kParamOversampling) << plugin.GetParam(c.idx)->GetName();
  }
}

} // namespace
} // namespace tavrel::test
