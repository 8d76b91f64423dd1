// Buses, processing in both sample sizes, automation and the host's bypass,
// driven through the binary interface.
#include "ParameterIds.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tavrel::test {
namespace {

// Speaker arrangements are bit masks of speakers: one bit for mono, the left and right bits for
// stereo.
constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;

template <typename Sample>
double RmsDb(const std::vector<Sample>& samples)
{
  double sum = 0.0;
  for (Sample s : samples)
    sum += double(s) * double(s);
  // The mean square taken to decibels; 10·log10 of the mean square equals 20·log10 of the RMS. A
  // full sine of amplitude 0.5 has an RMS of about 0.354, which is about -9.0 dB.
  return 10.0 * std::log10(sum / double(samples.size()));
}

// Changes that leave the analog stages out of the sound: no saturation and
// no hiss.
render::ParameterChanges CleanSignalPath()
{
  render::ParameterChanges changes;
  changes.AddPoint(kAnalog, 0, 0.0);
  changes.AddPoint(kHiss, 0, 0.0);
  return changes;
}

// Runs `seconds` of a sine at `amplitude` in blocks, the changes with the
// first block; returns the last block's output.
template <typename Sample>
AudioBuffers<Sample> RunSine(PluginInstance& plugin, int channels, double amplitude, double seconds,
                             render::ParameterChanges changes)
{
  // Integer division drops a partial block, so at most `seconds` of audio is run.
  const int blocks = int(seconds * kSampleRate) / kMaxBlock;
  // One output buffer is written by every block, so only the last block's samples are returned.
  AudioBuffers<Sample> output(channels, kMaxBlock);
  for (int b = 0; b < blocks; ++b)
  {
    AudioBuffers<Sample> input = Sine<Sample>(channels, kMaxBlock, amplitude, b * kMaxBlock);
    // The changes are applied with the first block only; later blocks get none, and the values
    // they set stay in effect.
    EXPECT_EQ(plugin.Process(&input, output, b == 0 ? &changes : nullptr), V3_OK);
  }
  return output;
}

TEST(Vst3Buses, OneMainAudioBusEachWayStereoByDefault)
{
  PluginInstance plugin;
  v3_component** component = plugin.component;
  EXPECT_EQ(v3_cpp_obj(component)->get_bus_count(component, V3_AUDIO, V3_INPUT), 1);
  EXPECT_EQ(v3_cpp_obj(component)->get_bus_count(component, V3_AUDIO, V3_OUTPUT), 1);
  EXPECT_EQ(v3_cpp_obj(component)->get_bus_count(component, V3_EVENT, V3_INPUT), 0);

  v3_bus_info info{};
  ASSERT_EQ(v3_cpp_obj(component)->get_bus_info(component, V3_AUDIO, V3_OUTPUT, 0, &info), V3_OK);
  EXPECT_EQ(info.channel_count, 2);
  EXPECT_EQ(info.bus_type, V3_MAIN);
  // The flags must be exactly V3_DEFAULT_ACTIVE, with no other bit set.
  EXPECT_EQ(info.flags, uint32_t(V3_DEFAULT_ACTIVE));
  EXPECT_NE(v3_cpp_obj(component)->get_bus_info(component, V3_AUDIO, V3_OUTPUT, 1, &info), V3_OK);
}

TEST(Vst3Buses, AcceptsMonoAndStereoPairsOnly)
{
  PluginInstance plugin;
  struct Case
  {
    v3_speaker_arrangement in, out;
    v3_result expected;
  };
  // Only matching mono or stereo pairs are taken; a mixed pair, or stereo with a centre speaker
  // added, is refused.
  const Case cases[] = {
    {kMono, kMono, V3_OK},
    {kStereo, kStereo, V3_OK},
    {kMono, kStereo, V3_FALSE},
    {kStereo, kMono, V3_FALSE},
    {kStereo | V3_SPEAKER_C, kStereo | V3_SPEAKER_C, V3_FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plugin.SetArrangements(c.in, c.out), c.expected) << c.in << " -> " << c.out;

  // After a mono pair is accepted, both the arrangement and the bus info must report one channel.
  ASSERT_EQ(plugin.SetArrangements(kMono, kMono), V3_OK);
  v3_speaker_arrangement arrangement = 0;
  ASSERT_EQ(v3_cpp_obj(plugin.processor)->get_bus_arrangement(plugin.processor, V3_INPUT, 0, &arrangement), V3_OK);
  EXPECT_EQ(arrangement, kMono);
  v3_bus_info info{};
  ASSERT_EQ(v3_cpp_obj(plugin.component)->get_bus_info(plugin.component, V3_AUDIO, V3_INPUT, 0, &info), V3_OK);
  EXPECT_EQ(info.channel_count, 1);

  v3_speaker_arrangement two[] = {kStereo, kStereo};
  // Two input buses are refused, since the plug-in has one main bus each way.
  EXPECT_EQ(v3_cpp_obj(plugin.processor)->set_bus_arrangements(plugin.processor, two, 2, two, 1), V3_FALSE);
}

TEST(Vst3Processing, ReportsNoLatencyAndAcceptsBothSampleSizes)
{
  PluginInstance plugin;
  v3_audio_processor** processor = plugin.processor;
  EXPECT_EQ(v3_cpp_obj(processor)->get_latency_samples(processor), 0u);
  EXPECT_EQ(v3_cpp_obj(processor)->can_process_sample_size(processor, V3_SAMPLE_32), V3_OK);
  EXPECT_EQ(v3_cpp_obj(processor)->can_process_sample_size(processor, V3_SAMPLE_64), V3_OK);
  // 7 stands for no sample size the interface defines, so the plug-in must refuse it.
  EXPECT_NE(v3_cpp_obj(processor)->can_process_sample_size(processor, 7), V3_OK);
}

// Every connected output channel is written, in both sample sizes and both
// layouts, and the level stays near the input's with the defaults.
template <typename Sample>
void ExpectOutputWritten(int channels)
{
  PluginInstance plugin;
  // An 8-byte sample type selects 64-bit processing, and any other selects 32-bit.
  ASSERT_NO_FATAL_FAILURE(plugin.Start(channels, sizeof(Sample) == 8 ? V3_SAMPLE_64 : V3_SAMPLE_32));
  AudioBuffers<Sample> input = Sine<Sample>(channels, kMaxBlock, 0.5);
  const double inputDb = RmsDb(input.samples[0]);
  for (int block = 0; block < 20; ++block)
  {
    // Each output is first filled with 7, so a sample the plug-in fails to write stays 7 and fails
    // the none_of check.
    AudioBuffers<Sample> output(channels, kMaxBlock, Sample(7));
    ASSERT_EQ(plugin.Process(&input, output), V3_OK);
    for (const auto& channel : output.samples)
    {
      EXPECT_TRUE(std::none_of(channel.begin(), channel.end(), [](Sample s) { return s == Sample(7); }));
      EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](Sample s) { return std::isfinite(s); }));
      // With default settings each channel must stay within 3 dB of the input's level.
      EXPECT_NEAR(RmsDb(channel), inputDb, 3.0);
    }
  }
}

TEST(Vst3Processing, Mono32) { ExpectOutputWritten<float>(1); }
TEST(Vst3Processing, Stereo32) { ExpectOutputWritten<float>(2); }
TEST(Vst3Processing, Mono64) { ExpectOutputWritten<double>(1); }
TEST(Vst3Processing, Stereo64) { ExpectOutputWritten<double>(2); }

// Each instance draws its own component tolerances, which move the corner of
// its DC blockers by a fraction of a hertz even with the analog stages off;
// at 997 Hz the four blockers shift the phase enough to move the output by
// about 1e-3, far below what a misplaced channel, slice or conversion gives.
TEST(Vst3Processing, SampleSizesGiveTheSameResult)
{
  PluginInstance single;
  PluginInstance dual;
  ASSERT_NO_FATAL_FAILURE(single.Start(2, V3_SAMPLE_32));
  ASSERT_NO_FATAL_FAILURE(dual.Start(2, V3_SAMPLE_64));
  const AudioBuffers<float> out32 = RunSine<float>(single, 2, 0.5, 0.5, CleanSignalPath());
  const AudioBuffers<double> out64 = RunSine<double>(dual, 2, 0.5, 0.5, CleanSignalPath());
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < size_t(kMaxBlock); ++i)
      ASSERT_NEAR(out32.samples[c][i], out64.samples[c][i], 5e-3) << "channel " << c << " frame " << i;
}

TEST(Vst3Processing, WithoutInputTheOutputsStayAsTheyAre)
{
  PluginInstance plugin;
  ASSERT_NO_FATAL_FAILURE(plugin.Start(2, V3_SAMPLE_32));
  // The output is filled with 7; with no input bus passed in, the plug-in must leave every output
  // sample as it was.
  AudioBuffers<float> output(2, kMaxBlock, 7.0f);
  ASSERT_EQ(plugin.Process<float>(nullptr, output), V3_OK);
  for (const auto& channel : output.samples)
    EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float s) { return s == 7.0f; }));
}

TEST(Vst3Processing, ThresholdAutomationCompressesTheOutput)
{
  PluginInstance untouched;
  PluginInstance automated;
  ASSERT_NO_FATAL_FAILURE(untouched.Start(2, V3_SAMPLE_32));
  ASSERT_NO_FATAL_FAILURE(automated.Start(2, V3_SAMPLE_32));

  render::ParameterChanges ratioOnly = CleanSignalPath();
  ratioOnly.AddPoint(kRatio, 0, RatioNormalized(4.0));
  // A copy of ratioOnly, so the two instances share the ratio and the clean path and differ only
  // in threshold.
  render::ParameterChanges withThreshold = ratioOnly;
  // Two points in the first block, at offsets 0 and 100; the stored value must end at the later
  // point's value, as checked below.
  withThreshold.AddPoint(kThreshold, 0, 0.3);
  withThreshold.AddPoint(kThreshold, 100, ThresholdNormalized(-30.0));

  const AudioBuffers<float> reference = RunSine<float>(untouched, 2, 0.5, 1.0, ratioOnly);
  const AudioBuffers<float> compressed = RunSine<float>(automated, 2, 0.5, 1.0, withThreshold);
  EXPECT_DOUBLE_EQ(automated.Normalized(kThreshold), ThresholdNormalized(-30.0));
  // The run with the lowered threshold must be at least 6 dB quieter than the run without it.
  EXPECT_LT(RmsDb(compressed.samples[0]), RmsDb(reference.samples[0]) - 6.0);
}

// The host's bypass passes every sample through unchanged, without the
// signal path.
template <typename Sample>
void ExpectHostBypassPassesInputThrough(int channels)
{
  PluginInstance plugin;
  ASSERT_NO_FATAL_FAILURE(plugin.Start(channels, sizeof(Sample) == 8 ? V3_SAMPLE_64 : V3_SAMPLE_32));
  render::ParameterChanges bypassOn;
  bypassOn.AddPoint(kHostBypass, 0, 1.0);
  // Extreme threshold and ratio values that would change the signal if it were processed, so the
  // exact equality below shows the signal path is skipped.
  bypassOn.AddPoint(kThreshold, 0, 0.0);
  bypassOn.AddPoint(kRatio, 0, 1.0);
  for (int block = 0; block < 4; ++block)
  {
    AudioBuffers<Sample> input = Sine<Sample>(channels, kMaxBlock, 0.9, block * kMaxBlock);
    AudioBuffers<Sample> output(channels, kMaxBlock);
    ASSERT_EQ(plugin.Process(&input, output, block == 0 ? &bypassOn : nullptr), V3_OK);
    // Compares every sample of every channel exactly, not within a tolerance.
    EXPECT_EQ(output.samples, input.samples);
  }
}

TEST(Vst3HostBypass, PassesInputThroughMono32) { ExpectHostBypassPassesInputThrough<float>(1); }
TEST(Vst3HostBypass, PassesInputThroughStereo32) { ExpectHostBypassPassesInputThrough<float>(2); }
TEST(Vst3HostBypass, PassesInputThroughStereo64) { ExpectHostBypassPassesInputThrough<double>(2); }

TEST(Vst3HostBypass, TurningItOffResumesProcessing)
{
  PluginInstance plugin;
  ASSERT_NO_FATAL_FAILURE(plugin.Start(2, V3_SAMPLE_32));
  render::ParameterChanges changes = CleanSignalPath();
  changes.AddPoint(kHostBypass, 0, 1.0);
  // The threshold and ratio set here under bypass stay in effect after bypass is turned off.
  changes.AddPoint(kThreshold, 0, ThresholdNormalized(-40.0));
  changes.AddPoint(kRatio, 0, 1.0);
  AudioBuffers<float> input = Sine<float>(2, kMaxBlock, 0.5);
  AudioBuffers<float> output(2, kMaxBlock);
  ASSERT_EQ(plugin.Process(&input, output, &changes), V3_OK);
  EXPECT_EQ(output.samples, input.samples);

  render::ParameterChanges off;
  off.AddPoint(kHostBypass, 0, 0.0);
  const AudioBuffers<float> processed = RunSine<float>(plugin, 2, 0.5, 0.5, off);
  // Once bypass is off, the lowered threshold must make the last block more than 6 dB quieter than
  // the input.
  EXPECT_LT(RmsDb(processed.samples[0]), RmsDb(input.samples[0]) - 6.0);
}

} // namespace
} // namespace tavrel::test
