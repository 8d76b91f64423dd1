// A host announces a block size whose buffers cannot be allocated. The
// instance keeps working at the size it had, never writes past a buffer,
// passes through a block longer than its buffers, and takes the next set-up
// that can be met.
#include "ChildProcess.h"
#include "PluginInstance.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Under AddressSanitizer an allocation that cannot be had must come back as
// a failure, as it does without it, instead of ending the process.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
  return "allocator_may_return_null=1";
}

namespace tavrel::test {
namespace {

using Channels = std::vector<std::vector<float>>;

constexpr int kSetUpFrames = 512;
constexpr size_t kAddressSpaceHeadroom = size_t(1) << 30;

// Stereo sine at half scale, continuing from `startFrame`.
Channels StereoSine(int frames, int startFrame) { return Sine<float>(2, frames, 0.5, startFrame).samples; }

// One stereo instance at 44100 Hz as a host drives it, whatever its format.
class HostedInstance
{
public:
  virtual ~HostedInstance() = default;
  // Sets up processing for blocks of up to `frames`; true when the host is
  // told that the set-up worked.
  virtual bool SetUp(int frames) = 0;
  virtual Channels Process(const Channels& input) = 0;
};

class Vst3Hosted : public HostedInstance
{
public:
  Vst3Hosted() { mPlugin.Start(2, V3_SAMPLE_32); }

  bool SetUp(int frames) override
  {
    v3_audio_processor** processor = mPlugin.processor;
    v3_component** component = mPlugin.component;
    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, frames, 44100.0};
    const v3_result result = v3_cpp_obj(processor)->setup_processing(processor, &setup);
    v3_cpp_obj(component)->set_active(component, true);
    v3_cpp_obj(processor)->set_processing(processor, true);
    return result == V3_OK;
  }

  Channels Process(const Channels& input) override
  {
    AudioBuffers<float> in(2, int(input[0].size()));
    in.samples = input;
    for (size_t c = 0; c < 2; ++c)
      in.pointers[c] = in.samples[c].data();
    AudioBuffers<float> out(2, int(input[0].size()));
    mPlugin.Process(&in, out);
    return out.samples;
  }

private:
  PluginInstance mPlugin;
};

class Vst2Hosted : public HostedInstance
{
public:
  Vst2Hosted()
  {
    mPlugin.Dispatch(vst2::kSetSampleRate, 0, 0, nullptr, 44100.0f);
    mPlugin.Dispatch(vst2::kMainsChanged, 0, 1);
  }

  // The interface gives the host no answer to a block size.
  bool SetUp(int frames) override
  {
    mPlugin.Dispatch(vst2::kSetBlockSize, 0, frames);
    return true;
  }

  Channels Process(const Channels& input) override
  {
    vst2::Buffers<float> in(2, int(input[0].size()));
    in.samples = input;
    for (size_t c = 0; c < 2; ++c)
      in.pointers[c] = in.samples[c].data();
    vst2::Buffers<float> out(2, int(input[0].size()));
    vst2::Process(mPlugin, in, out);
    return out.samples;
  }

private:
  vst2::Instance mPlugin;
};

enum class Format { Vst3, Vst2 };

struct FailedSetupCase
{
  const char* name;
  Format format;
  int frames;
  // The answer the host gets to the set-up that cannot be met.
  bool setUpAnswer;
  // Whether a block longer than the old buffers then passes through: it
  // does when the framework's buffers could grow and the plug-in's could
  // not; when neither could, the block is processed in slices as before.
  bool longBlockPassesThrough;
};

void PrintTo(const FailedSetupCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<HostedInstance> Create(Format format)
{
  // Both instances of a case draw the same component tolerances.
  std::srand(1);
  if (format == Format::Vst3)
    return std::make_unique<Vst3Hosted>();
  return std::make_unique<Vst2Hosted>();
}

// Runs in a child process: the instance under test and a twin that never
// sees the failed set-up get the same blocks, and must give the same audio.
std::string FailedSetupThenGoodSetup(const FailedSetupCase& c)
{
  std::string failures;
  const auto expect = [&failures](bool holds, const char* what) {
    if (!holds)
      failures += std::string(what) + "\n";
  };

  const std::unique_ptr<HostedInstance> plugin = Create(c.format);
  const std::unique_ptr<HostedInstance> twin = Create(c.format);
  expect(plugin->SetUp(kSetUpFrames) && twin->SetUp(kSetUpFrames), "the first set-up works");
  const Channels shortBlock = StereoSine(kSetUpFrames, 0);
  const Channels longBlock = StereoSine(4 * kSetUpFrames, kSetUpFrames);
  if (!LimitAddressSpaceGrowth(kAddressSpaceHeadroom))
    return "the address space could not be limited";

  expect(plugin->SetUp(c.frames) == c.setUpAnswer, "the host gets the expected answer to the failed set-up");
  expect(plugin->Process(shortBlock) == twin->Process(shortBlock),
         "a block the old buffers hold is processed as before");
  const Channels longOut = plugin->Process(longBlock);
  if (c.longBlockPassesThrough)
    expect(longOut == longBlock, "a block longer than the buffers passes through");
  else
    expect(longOut == twin->Process(longBlock), "a long block is processed in slices as before");

  expect(plugin->SetUp(2 * kSetUpFrames) && twin->SetUp(2 * kSetUpFrames), "the next set-up works");
  for (int block = 0; block < 4; ++block)
  {
    const Channels input = StereoSine(2 * kSetUpFrames, (5 + 2 * block) * kSetUpFrames);
    const Channels out = plugin->Process(input);
    expect(out != input, "after the good set-up the audio is processed");
    expect(out == twin->Process(input), "after the good set-up the audio is what the twin gives");
  }
  return failures;
}

class FailedSetup : public ::testing::TestWithParam<FailedSetupCase>
{
};

TEST_P(FailedSetup, KeepsTheOldBuffersAndRecoversWithTheNextSetUp)
{
  EXPECT_EQ(RunInChildProcess([this] { return FailedSetupThenGoodSetup(GetParam()); }), "");
}

INSTANTIATE_TEST_SUITE_P(Hosts, FailedSetup,
                         ::testing::Values(FailedSetupCase{"Vst3_16M", Format::Vst3, 16777216, false, true},
                                           FailedSetupCase{"Vst3_2G", Format::Vst3, 2147483647, false, false},
                                           FailedSetupCase{"Vst2_16M", Format::Vst2, 16777216, true, true},
                                           FailedSetupCase{"Vst2_2G", Format::Vst2, 2147483647, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavrel::test
