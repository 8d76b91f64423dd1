/*
 * Runs about one second of generated drum hits through the full processing chain at two rates,
 * with the threshold at -20, ratio 4 and input trim +3. Each block's meters are checked against
 * independent AutoGainVU meters, and the output peak and the deepest gain reduction are bounded.
 */
#include "ProcessingFixture.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::test {
namespace {

// The whole chain on a drum-like signal: bounded, finite output, gain
// reduction on the hits, and meters that agree with an analyser of our own
// fed the same signals.
TEST(SignalPath, DrumsThroughTheWholeChain)
{
  for (double rate : {44100.0, 96000.0})
  {
    SCOPED_TRACE(rate);
    auto plugin = MakeProcessingPlugin(rate, 512);
    HostSets(*plugin, kParamThreshold, -20);
    HostSets(*plugin, kParamRatio, 4);
    HostSets(*plugin, kParamInputTrim, 3);

    AutoGainVU inputMeter, outputMeter;
    for (AutoGainVU* meter : {&inputMeter, &outputMeter})
    {
      meter->SetAnalysisRate(int(rate));
      meter->numChannels = 2;
    }

    double deepest = 1.0, peakOut = 0.0;
    // Block starts run 0, 512 and on while below the rate, so at 44100 that is 87 blocks.
    for (long start = 0; start < long(rate); start += 512)
    {
      Block block(512);
      FillDrums(block, rate, start);
      // The reference input meter is fed the drums raised by the 3 dB trim, since the plug-in's
      // input analyser is expected to read the trimmed signal.
      Block trimmed(512);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
          trimmed.in[size_t(c)][size_t(i)] = block.in[size_t(c)][size_t(i)] * DbToAmp(3);

      plugin->ProcessBlock(block.Inputs(), block.Outputs(), 512);
      // Exact equality: the meters must give the very same double.
      EXPECT_EQ(inputMeter.Analyze(trimmed.Inputs(), 512), plugin->inputAnalyser.levelDb);
      EXPECT_EQ(outputMeter.Analyze(block.Outputs(), 512), plugin->outputAnalyser.levelDb);

      for (const auto& channel : block.out)
        for (double v : channel)
        {
          ASSERT_TRUE(std::isfinite(v));
          peakOut = std::max(peakOut, std::fabs(v));
        }
      // deepest starts at 1, meaning no reduction, and keeps the lowest block gain seen.
      deepest = std::min(deepest, double(plugin->blockGain));
    }
    EXPECT_LE(peakOut, 1.0 + 1e-12);
    EXPECT_LT(AmpToDb(deepest), -3.0) << "the hits must be compressed";
    EXPECT_GT(plugin->inputAnalyser.levelDb, -60.0);
  }
}

} // namespace
} // namespace tavrel::test
