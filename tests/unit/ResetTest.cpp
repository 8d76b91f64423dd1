/*
 * Checks what HandleReset and ProcessBlock set up from the sample rate, block size and
 * oversampling choice. This covers the oversampling ratio and oversampler factor, the rates and
 * time coefficients of the compressor channels, analog stages and input analyser, and the tail
 * size. Plug-ins come from MakeProcessingPlugin or are seeded the same way. Setting the input
 * analyser's loudestLevel to 50 serves as a marker: seeing -100 after a call shows that a reset
 * ran. Odd, fractional and huge rates are checked to leave the output untouched or finite.
 */
#include "ProcessingFixture.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavrel::test {
namespace {

struct AutoCase
{
  double rate;
  int ratio;
  iplug::EFactor factor; // on a fresh instance
};

TEST(Reset, AutoOversamplingByRate)
{
  // The ratios are how many whole times the rate fits into 192000, e.g. 192000 / 44100 = 4.35
  // gives 4 and 200000 gives 0. The factor is the smallest power of two not below the ratio, at
  // most 8x, so 3 gives 4x and 6 gives 8x.
  const AutoCase cases[] = {
    {8000, 24, iplug::k8x},  {16000, 12, iplug::k8x}, {22050, 8, iplug::k8x},    {32000, 6, iplug::k8x},
    {44100, 4, iplug::k4x},  {48000, 4, iplug::k4x},  {64000, 3, iplug::k4x},    {88200, 2, iplug::k2x},
    {96000, 2, iplug::k2x},  {176400, 1, iplug::kNone}, {192000, 1, iplug::kNone}, {200000, 0, iplug::kNone},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.rate);
    auto plugin = MakeProcessingPlugin(c.rate, 256);
    EXPECT_EQ(plugin->oversamplingRatio, c.ratio);
    EXPECT_EQ(plugin->oversampler.GetFactor(), c.factor);
    for (const auto& channel : plugin->compressorChannels)
    {
      // Compressors run at ratio times the base rate, not factor times it: at 32000 that is 192000
      // although the oversampler runs at 8x. The 15 ms attack and 400 ms release coefficients are
      // taken at that rate.
      EXPECT_EQ(channel.sampleRate, c.ratio * int(c.rate));
      EXPECT_EQ(channel.attackCoef, TimeCoefficient(channel.sampleRate, 0.015));
      EXPECT_EQ(channel.releaseCoef, TimeCoefficient(channel.sampleRate, 0.4));
    }
    // The analog stages and the analyser stay at the base rate.
    for (const AnalogStage* stage : {&plugin->preStage[0], &plugin->postStage[1]})
      EXPECT_EQ(stage->sampleRate, int(c.rate));
    EXPECT_EQ(plugin->inputAnalyser.detectorRate, int(c.rate));
  }
}

TEST(Reset, ExplicitFactorsAtAnyRateAndAutoKeepsTheFactorInForce)
{
  // Choices 1 to 3 give ratios 2, 4 and 8 and the factor with the same number, even at 192000
  // where automatic oversampling gives none.
  for (double rate : {44100.0, 192000.0})
    for (int choice : {1, 2, 3})
    {
      // Same seed as MakeProcessingPlugin, so instances differ only in what the test sets.
      std::srand(1);
      RecordingPlugin plugin;
      plugin.GetParam(kParamOversampling)->Set(choice);
      plugin.SetSampleRate(rate);
      plugin.SetBlockSize(128);
      plugin.HandleReset();
      EXPECT_EQ(plugin.oversamplingRatio, 1 << choice);
      EXPECT_EQ(plugin.oversampler.GetFactor(), iplug::EFactor(choice));
    }

  // With the default choice, a reset at 192000 lowers the ratio to 1 but leaves the 4x factor
  // chosen at 48000 in the oversampler.
  auto plugin = MakeProcessingPlugin(48000, 128);
  plugin->SetSampleRate(192000);
  plugin->HandleReset();
  EXPECT_EQ(plugin->oversampler.GetFactor(), iplug::k4x);
  EXPECT_EQ(plugin->oversamplingRatio, 1);
}

TEST(Reset, ActsOnlyWhenSomethingChanged)
{
  auto plugin = MakeProcessingPlugin(44100, 128);
  // 50 is a marker, since a reset puts the level back to -100.
  plugin->inputAnalyser.loudestLevel = 50.0;
  plugin->HandleReset();
  EXPECT_EQ(plugin->inputAnalyser.loudestLevel, 50.0) << "same rate and block size: nothing to do";

  // The oversampling change itself resets nothing; the reset waits for the next ProcessBlock,
  // which then clears forceReset.
  HostSets(*plugin, kParamOversampling, 3);
  Block block(128);
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 128);
  EXPECT_EQ(plugin->inputAnalyser.loudestLevel, -100.0) << "an oversampling change resets before the next block";
  EXPECT_EQ(plugin->oversampler.GetFactor(), iplug::k8x);
  EXPECT_FALSE(plugin->forceReset);
}

TEST(Reset, FractionalRateResetsEveryBlock)
{
  // The rate is cached as 44100, and a reset is expected in each of three blocks, seen by the
  // marker going back to -100.
  auto plugin = MakeProcessingPlugin(44100.5, 64);
  EXPECT_EQ(plugin->cachedSampleRate, 44100);
  for (int i = 0; i < 3; ++i)
  {
    Block block(64);
    plugin->inputAnalyser.loudestLevel = 50.0;
    plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
    EXPECT_EQ(plugin->inputAnalyser.loudestLevel, -100.0);
  }
}

TEST(Reset, RateBelowOneHertzProcessesNothing)
{
  // 0.5 is cached as 0 with ratio 0, and the block leaves its outputs at zero although the input
  // holds 0.5.
  auto plugin = MakeProcessingPlugin(0.5, 64);
  EXPECT_EQ(plugin->cachedSampleRate, 0);
  EXPECT_EQ(plugin->oversamplingRatio, 0);
  Block block(64);
  block.in[0][0] = 0.5;
  plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
  EXPECT_EQ(block.out[0][0], 0.0);
}

// Only the outputs are checked; the first NaN or infinity ends the scan.
bool AllFinite(const Block& block)
{
  for (const auto& channel : block.out)
    for (double s : channel)
      if (!std::isfinite(s))
        return false;
  return true;
}

// Rates that no whole number of hertz stands for are treated as a rate
// below 1 Hz: nothing is processed until a real rate comes.
TEST(Reset, OddRatesProcessNothingUntilARealRateComes)
{
  // 2147483648 is one above INT_MAX, so no int holds it.
  const double odd[] = {std::nan(""), INFINITY, -INFINITY, 2147483648.0, 1e300, 0.0, -1.0, -1e300};
  for (double rate : odd)
  {
    SCOPED_TRACE(rate);
    auto plugin = MakeProcessingPlugin(44100, 64);
    plugin->SetSampleRate(rate);
    plugin->HandleReset();
    EXPECT_EQ(plugin->cachedSampleRate, 0);
    EXPECT_EQ(plugin->oversamplingRatio, 0);
    Block block(64);
    FillDrums(block, 44100, 0);
    plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
    // Block(64).out is two channels of 64 zeros, so equality means the outputs were never written.
    EXPECT_EQ(block.out, Block(64).out) << "the outputs stay as they were";

    // A real rate afterwards brings processing back without a new instance.
    plugin->SetSampleRate(48000);
    plugin->HandleReset();
    plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
    EXPECT_EQ(plugin->cachedSampleRate, 48000);
    EXPECT_NE(block.out, Block(64).out);
    EXPECT_TRUE(AllFinite(block));
  }
}

// Oversampling a rate near the top of an int would go beyond it; the
// compressors take the largest rate an int holds.
TEST(Reset, HugeRatesWithOversamplingStayWithinAnInt)
{
  // With 2^28 only the 8x choice passes INT_MAX (2^28 << 3 = 2^31); 2^30 passes it from 2x on, and
  // 2147483647 at every choice.
  for (double rate : {268435456.0, 1073741824.0, 2147483647.0})
    for (int choice : {1, 2, 3})
    {
      SCOPED_TRACE(rate);
      SCOPED_TRACE(choice);
      auto plugin = MakeProcessingPlugin(44100, 64);
      HostSets(*plugin, kParamOversampling, choice);
      // No HandleReset follows, so ProcessBlock itself must pick up the new rate.
      plugin->SetSampleRate(rate);
      Block block(64);
      FillDrums(block, 44100, 0);
      plugin->ProcessBlock(block.Inputs(), block.Outputs(), 64);
      const long wanted = std::min(long(rate) << choice, long(INT_MAX));
      EXPECT_EQ(plugin->compressorChannels[0].sampleRate, wanted);
      EXPECT_TRUE(AllFinite(block));
    }
}

TEST(Reset, TailLengthForLogicOnly)
{
  for (const char* host : {"logic pro x", "reaper"})
  {
    std::srand(1);
    RecordingPlugin plugin;
    plugin.SetHostName(host);
    plugin.HandleReset();
    // Host names starting with "logic" get a tail of 0xFFFFFF, any other host 0.
    EXPECT_EQ(plugin.GetTailSize(), std::string(host).find("logic") == 0 ? 0xFFFFFF : 0) << host;
  }
}

} // namespace
} // namespace tavrel::test
