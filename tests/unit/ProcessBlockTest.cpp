/*
 * Runs whole blocks through ProcessBlock on plugins from MakeProcessingPlugin and checks both the
 * output samples and the state left behind. The cases cover skipped processing, bypass, the
 * dry/wet extremes, non-finite input, mono input, and the block gain and gain-reduction hold.
 * Inputs come from FillDrums with a start sample, so matching starts give two plugins identical
 * signals and their outputs can be compared exactly. kSentinel fills output buffers wherever a
 * test must show that nothing was written.
 */
#include "ProcessingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::test {
namespace {

constexpr double kSentinel = 123.25;

// Largest absolute sample; 0 for an empty vector.
double Peak(const std::vector<double>& x)
{
  double peak = 0.0;
  for (double v : x)
    peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST(ProcessBlock, NothingHappensBeforeTheFirstResetOrWithoutInput)
{
  // Seeds the C library generator so that anything drawn from rand repeats from run to run.
  std::srand(1);
  RecordingPlugin fresh;
  fresh.SetChannelConnections(2, 2);
  Block block(64);
  FillDrums(block, 44100, 0);
  std::fill(block.out[0].begin(), block.out[0].end(), kSentinel);
  // A plugin that was never reset has no sample rate, so its output is not written.
  fresh.ProcessBlock(block.Inputs(), block.Outputs(), 64);
  EXPECT_EQ(block.out[0][10], kSentinel);
  EXPECT_EQ(fresh.cachedSampleRate, 0);

  auto plugin = MakeProcessingPlugin(44100, 64);
  plugin->SetTransportIsRunning(true);
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
  const double level = plugin->inputAnalyser.levelDb;
  // With no input channels connected the block is skipped entirely. Output, input level, transport
  // flag and auto gain all stay as they were, even though the transport stopped.
  plugin->SetChannelConnections(0, 2);
  plugin->SetTransportIsRunning(false);
  plugin->GetParam(kParamAutoGain)->Set(1);
  std::fill(block.out[0].begin(), block.out[0].end(), kSentinel);
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
  EXPECT_EQ(block.out[0][10], kSentinel);
  EXPECT_EQ(plugin->inputAnalyser.levelDb, level);
  EXPECT_TRUE(plugin->transportWasRunning) << "the transport step must not run without input";
  EXPECT_EQ(plugin->GetParam(kParamAutoGain)->Value(), 1.0);
}

TEST(ProcessBlock, BypassCopiesInputExactlyButTheTransportStepStillRuns)
{
  auto plugin = MakeProcessingPlugin(48000, 256);
  Block block(256);
  FillDrums(block, 48000, 0);
  plugin->SetTransportIsRunning(true);
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 256);
  const double gain = plugin->blockGain, level = plugin->outputAnalyser.levelDb;

  // Auto gain and auto GR are switched on so the stopped transport below has something to switch
  // off.
  HostSets(*plugin, kParamBypass, 1);
  HostSets(*plugin, kParamAutoGain, 1);
  HostSets(*plugin, kParamAutoGR, 1);
  FillDrums(block, 48000, 256);
  const auto input = block.in;
  plugin->SetTransportIsRunning(false);
  plugin->Forget();
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 256);

  // Output equals input bit for bit, and block gain and output level keep their values from the
  // first block.
  EXPECT_EQ(block.out, input);
  EXPECT_EQ(plugin->blockGain, gain);
  EXPECT_EQ(plugin->outputAnalyser.levelDb, level);
  // The stopped transport still turns both auto switches off and tells the host, in this order.
  EXPECT_EQ(plugin->GetParam(kParamAutoGain)->Value(), 0.0);
  EXPECT_EQ(plugin->GetParam(kParamAutoGR)->Value(), 0.0);
  EXPECT_EQ(plugin->InformedIndices(), (std::vector<int>{kParamAutoGain, kParamAutoGR}));
  EXPECT_TRUE(plugin->paramsChangedByDsp);
}

// Dry/Wet 0 % gives exactly what "comp. in" off gives: the dry signal through
// the oversampler's filters, at factor none (Auto at 192 kHz) as at 4x.
TEST(ProcessBlock, DryWetExtremesAtFactorNoneAndFourTimes)
{
  for (double rate : {192000.0, 48000.0})
  {
    SCOPED_TRACE(rate);
    auto setUp = [rate](double compIn, double dryWet) {
      auto plugin = MakeProcessingPlugin(rate, 512);
      HostSets(*plugin, kParamThreshold, -30);
      HostSets(*plugin, kParamRatio, 8);
      HostSets(*plugin, kParamCompIn, compIn);
      HostSets(*plugin, kParamDryWet, dryWet);
      return plugin;
    };
    auto dryMix = setUp(1, 0), compOff = setUp(0, 100), wet = setUp(1, 100);
    // At 192 kHz the automatic choice is no oversampling; at 48 kHz it is 4x.
    EXPECT_EQ(dryMix->oversampler.GetFactor(), rate > 96000 ? iplug::kNone : iplug::k4x);

    double dryPeak = 0.0, wetPeak = 0.0;
    // Eight blocks of 512 samples, each fed identically to the three plugins.
    for (long start = 0; start < 8 * 512; start += 512)
    {
      Block a(512), b(512), c(512);
      FillDrums(a, rate, start);
      FillDrums(b, rate, start);
      FillDrums(c, rate, start);
      dryMix->ProcessBlock(a.Inputs(), a.Outputs(), 512);
      compOff->ProcessBlock(b.Inputs(), b.Outputs(), 512);
      wet->ProcessBlock(c.Inputs(), c.Outputs(), 512);
      ASSERT_EQ(a.out, b.out);
      dryPeak = std::max(dryPeak, Peak(b.out[0]));
      wetPeak = std::max(wetPeak, Peak(c.out[0]));
    }
    // Full wet at -30 dB and ratio 8 must bring the peak below 70% of the dry one.
    EXPECT_LT(wetPeak, dryPeak * 0.7);
    EXPECT_LT(wet->blockGain, 1.0);
    // With compression off the block gain stays at unity.
    EXPECT_EQ(compOff->blockGain, 1.0);
  }
}

TEST(ProcessBlock, NonFiniteInputDoesNotPoisonLaterBlocks)
{
  auto poisoned = MakeProcessingPlugin(44100, 128);
  auto reference = MakeProcessingPlugin(44100, 128);
  for (long start = 0; start < 20 * 128; start += 128)
  {
    Block a(128), b(128);
    FillDrums(a, 44100, start);
    FillDrums(b, 44100, start);
    // One block carries a NaN and an infinity where the reference has zeros. Outputs must match in
    // that block and in every later one.
    if (start == 128)
    {
      a.in[0][5] = std::numeric_limits<double>::quiet_NaN();
      a.in[1][9] = std::numeric_limits<double>::infinity();
      b.in[0][5] = 0.0;
      b.in[1][9] = 0.0;
    }
    poisoned->ProcessBlock(a.Inputs(), a.Outputs(), 128);
    reference->ProcessBlock(b.Inputs(), b.Outputs(), 128);
    ASSERT_EQ(a.out, b.out) << "block starting at " << start;
  }
}

TEST(ProcessBlock, MonoInputFeedsBothOutputsAndLeavesChannelOneAlone)
{
  // One input channel and two outputs.
  auto plugin = MakeProcessingPlugin(44100, 256, 1, 2);
  HostSets(*plugin, kParamThreshold, -30);
  HostSets(*plugin, kParamRatio, 4);
  // Taken before processing. Channel 1's pre and post stages are expected to keep this state,
  // since channel 1 is not processed.
  const uint32_t noiseB = plugin->preStage[1].noise.stateB;
  Block block(256);
  FillDrums(block, 44100, 0);
  const auto input = block.in[0];
  std::fill(block.out[1].begin(), block.out[1].end(), kSentinel);
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 256);
  // Channel 1's output is a copy of channel 0's processed output, written over the sentinel.
  EXPECT_EQ(block.out[1], block.out[0]);
  EXPECT_NE(block.out[0], input);
  // Channel 1's compressor envelope stays at 0 because no input reaches it.
  EXPECT_EQ(plugin->compressorChannels[1].envelope, 0.0);
  EXPECT_EQ(plugin->preStage[1].noise.stateB, noiseB);
  EXPECT_EQ(plugin->postStage[1].noise.stateB, noiseB);
}

TEST(ProcessBlock, BlockGainAndHoldFollowTheDeepestCompression)
{
  auto plugin = MakeProcessingPlugin(44100, 512);
  HostSets(*plugin, kParamThreshold, -40);
  HostSets(*plugin, kParamRatio, 10);
  double deepest = 1.0;
  for (long start = 0; start < 10 * 512; start += 512)
  {
    Block block(512);
    FillDrums(block, 44100, start);
    plugin->ProcessBlock(block.Inputs(), block.Outputs(), 512);
    // Block gain is the lower of both channels' minimum gains in this block, never above 1.
    EXPECT_EQ(plugin->blockGain, std::min({1.0, plugin->compressorChannels[0].blockMinGain,
                                           plugin->compressorChannels[1].blockMinGain}));
    deepest = std::min(deepest, double(plugin->blockGain));
    // The hold keeps the deepest block gain seen so far and does not recover across these blocks.
    EXPECT_EQ(plugin->grHold, deepest);
  }
  // -40 dB at ratio 10 must bring the drum signal below half gain.
  EXPECT_LT(deepest, 0.5);
}

} // namespace
} // namespace tavrel::test
