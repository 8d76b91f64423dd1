// Processing, host automation and what the plug-in reports back to the host
// through its callback.
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tavrel::test::vst2 {
namespace {

constexpr int kThreshold = 0;
constexpr int kRatio = 1;
constexpr int kCompIn = 3;
constexpr int kAutoGR = 7;
constexpr int kInputTrim = 8;
constexpr int kOutputTrim = 9;
constexpr int kLinkIO = 10;
constexpr int kAutoGain = 12;
constexpr int kBypass = 14;

constexpr int kBlock = 256;
constexpr float kUntouched = 7.0f;

float TrimNormalized(double db) { return float((db + 30.0) / 45.0); }

template <typename Sample>
bool AllFinite(const std::vector<Sample>& samples)
{
  return std::all_of(samples.begin(), samples.end(), [](Sample s) { return std::isfinite(s); });
}

template <typename Sample>
class Vst2Processing : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Vst2Processing, SampleTypes);

// With no sample rate prepared, the test expects the output buffers to keep every kUntouched fill
// value, so not one output sample is written.
TYPED_TEST(Vst2Processing, NothingIsWrittenBeforeTheHostSetsARate)
{
  Instance plugin;
  Buffers<TypeParam> in = Sine<TypeParam>(2, kBlock, 0.5);
  Buffers<TypeParam> out(2, kBlock, kUntouched);
  Process(plugin, in, out);
  EXPECT_EQ(out.samples, Buffers<TypeParam>(2, kBlock, kUntouched).samples);
}

// Threshold -30 dB at 20:1 holds a 0.9 sine far down.
TYPED_TEST(Vst2Processing, StereoCompressesBothChannels)
{
  Instance plugin;
  // Prepare gives the rate and block size before any Set or Process; the test above shows that
  // without it nothing is written.
  plugin.Prepare(44100.0, kBlock);
  plugin.Set(kThreshold, 0.5f);
  plugin.Set(kRatio, 1.0f);
  Buffers<TypeParam> in = Sine<TypeParam>(2, kBlock, 0.9);
  // Copy of the input, taken before processing, so the check below can show that the input buffers
  // were never written.
  const auto original = in.samples;
  Buffers<TypeParam> out(2, kBlock, kUntouched);
  // Eight blocks rather than one, so that the compressor has had time to settle before the peaks
  // are measured.
  for (int block = 0; block < 8; ++block)
    Process(plugin, in, out);

  EXPECT_EQ(in.samples, original) << "the host's inputs are read only";
  for (const auto& channel : out.samples)
  {
    EXPECT_TRUE(AllFinite(channel));
    // No output sample may still hold the kUntouched fill value, which shows that every sample of
    // both channels was written.
    EXPECT_EQ(std::count(channel.begin(), channel.end(), TypeParam(kUntouched)), 0);
  }
  for (const auto& channel : out.samples)
  {
    // The peak must be below 0.2 to show strong reduction, and above 0.01 to show that the signal
    // still passes.
    const double peak = *std::max_element(channel.begin(), channel.end());
    EXPECT_LT(peak, 0.2);
    EXPECT_GT(peak, 0.01);
  }
}

TYPED_TEST(Vst2Processing, BypassCopiesTheInputExactly)
{
  Instance plugin;
  plugin.Prepare(44100.0, kBlock);
  plugin.Set(kBypass, 1.0f);
  Buffers<TypeParam> in = Sine<TypeParam>(2, kBlock, 0.7);
  // The output is filled with Buffers' default value; the equality below then needs every sample
  // copied from the input.
  Buffers<TypeParam> out(2, kBlock);
  Process(plugin, in, out);
  EXPECT_EQ(out.samples, in.samples);
}

TYPED_TEST(Vst2Processing, MonoInputFeedsOneOrTwoOutputs)
{
  Instance plugin;
  plugin.Prepare(44100.0, kBlock);
  plugin.Set(kBypass, 1.0f);
  Buffers<TypeParam> in = Sine<TypeParam>(2, kBlock, 0.7);
  // The second input channel becomes a flat 0.25, so a right output equal to the left sine proves
  // it was fed from input 0 and not from input 1.
  in.samples[1].assign(kBlock, TypeParam(0.25));

  ASSERT_TRUE(plugin.SetChannels(1, 1));
  Buffers<TypeParam> mono(2, kBlock, kUntouched);
  Process(plugin, in, mono);
  EXPECT_EQ(mono.samples[0], in.samples[0]);
  // With one output channel, the second host buffer must keep kUntouched.
  EXPECT_EQ(mono.samples[1], std::vector<TypeParam>(kBlock, kUntouched));

  ASSERT_TRUE(plugin.SetChannels(1, 2));
  Buffers<TypeParam> stereo(2, kBlock, kUntouched);
  Process(plugin, in, stereo);
  EXPECT_EQ(stereo.samples[0], in.samples[0]);
  // With one input and two outputs, the single input is copied to both outputs.
  EXPECT_EQ(stereo.samples[1], in.samples[0]);
}

// A host that sends more than the block size it set still gets every
// sample processed.
TYPED_TEST(Vst2Processing, BlockLongerThanTheSetSizeIsProcessedWhole)
{
  Instance plugin;
  // The block size is set to 64 but 200 samples are sent, so a copy that stopped at the set size
  // would fail the exact equality below.
  plugin.Prepare(44100.0, 64);
  plugin.Set(kBypass, 1.0f);
  Buffers<TypeParam> in = Sine<TypeParam>(2, 200, 0.7);
  Buffers<TypeParam> out(2, 200, kUntouched);
  Process(plugin, in, out);
  EXPECT_EQ(out.samples, in.samples);
}

TEST(Vst2SpeakerArrangement, AcceptsOneOrTwoChannelsOnEachSide)
{
  Instance plugin;
  EXPECT_TRUE(plugin.SetChannels(2, 2));
  EXPECT_TRUE(plugin.SetChannels(1, 2));
  EXPECT_FALSE(plugin.SetChannels(0, 2));
  EXPECT_FALSE(plugin.SetChannels(6, 6));
  // A null arrangement pointer is refused with 0.
  EXPECT_EQ(plugin.Dispatch(kSetSpeakerArrangement, 0, 0, nullptr), 0);
}

TEST(Vst2Automation, HostValueShowsInGetParameterAndDisplay)
{
  Instance plugin;
  plugin.Set(kThreshold, 0.75f);
  EXPECT_EQ(plugin.Get(kThreshold), 0.75f);
  // The display text comes from the stored value, not from the normalized one: 0.75 shows as
  // "-15.0".
  EXPECT_EQ(plugin.Text(kGetParamDisplay, kThreshold), "-15.0");

  plugin.Set(kCompIn, 0.2f);
  // The switch parameter snaps 0.2 to 0.0, and its text reads "off".
  EXPECT_EQ(plugin.Get(kCompIn), 0.0f);
  EXPECT_EQ(plugin.Text(kGetParamDisplay, kCompIn), "off");
  EXPECT_TRUE(plugin.automateCalls.empty()) << "the host's own changes are not reported back";

  // The test expects index 17 to read 0 even after being set to 1.0.
  plugin.Set(17, 1.0f);
  EXPECT_EQ(plugin.Get(17), 0.0f);
}

TEST(Vst2Automation, LinkedTrimsReportTheOutputTrimToTheHost)
{
  Instance plugin;
  plugin.Set(kLinkIO, 1.0f);
  // Clear the calls left over from setting the link, so that only the trim's effect is counted.
  plugin.automateCalls.clear();
  // TrimNormalized maps -30..+15 dB onto 0..1; 6 dB gives 36/45 = 0.8.
  plugin.Set(kInputTrim, TrimNormalized(6.0));

  ASSERT_EQ(plugin.automateCalls.size(), 1u);
  EXPECT_EQ(plugin.automateCalls[0].index, kOutputTrim);
  // Linked trims mirror the input: +6 dB in reports -6 dB out, that is 24/45 ≈ 0.533.
  EXPECT_NEAR(plugin.automateCalls[0].value, TrimNormalized(-6.0), 1e-6);
  EXPECT_EQ(plugin.Text(kGetParamDisplay, kOutputTrim), "-6.0");
}

// The automatic controls switch off when the host's transport stops; a host
// without time information counts as stopped.
TEST(Vst2Automation, TransportStopTurnsTheAutomaticControlsOff)
{
  for (bool hostGivesTime : {true, false})
  {
    Instance plugin;
    plugin.Prepare(44100.0, kBlock);
    plugin.Set(kAutoGain, 1.0f);
    plugin.Set(kAutoGR, 1.0f);
    // The first pass plays, so both automatic controls stay on.
    plugin.transportFlags = kTransportPlaying;
    Buffers<float> in = Sine<float>(2, kBlock, 0.1);
    Buffers<float> out(2, kBlock);
    Process(plugin, in, out);
    EXPECT_EQ(plugin.Get(kAutoGain), 1.0f);

    plugin.automateCalls.clear();
    // Stopped is either flags of 0 or, with nullopt, no time information at all.
    plugin.transportFlags = hostGivesTime ? std::optional<int32_t>(0) : std::nullopt;
    Process(plugin, in, out);
    EXPECT_EQ(plugin.Get(kAutoGain), 0.0f);
    EXPECT_EQ(plugin.Get(kAutoGR), 0.0f);
    // True when the host was told, through its callback, that the given parameter is now 0.
    const auto reported = [&](int index) {
      return std::any_of(plugin.automateCalls.begin(), plugin.automateCalls.end(),
                         [&](const AutomateCall& call) { return call.index == index && call.value == 0.0f; });
    };
    EXPECT_TRUE(reported(kAutoGain));
    EXPECT_TRUE(reported(kAutoGR));
  }
}

TEST(Vst2Programs, OneProgramNamedEmpty)
{
  Instance plugin;
  plugin.Set(kThreshold, 0.5f);
  // Selecting program 0, the only one, is expected to leave the threshold as set.
  plugin.Dispatch(kSetProgram, 0, 0);
  EXPECT_EQ(plugin.Dispatch(kGetProgram), 0);
  EXPECT_EQ(plugin.Get(kThreshold), 0.5f) << "selecting the current program keeps the values";
  // Asking for program 3 still leaves program 0 as the current one.
  plugin.Dispatch(kSetProgram, 0, 3);
  EXPECT_EQ(plugin.Dispatch(kGetProgram), 0);
}

} // namespace
} // namespace tavrel::test::vst2
