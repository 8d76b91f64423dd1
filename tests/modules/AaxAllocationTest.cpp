// The AAX render callback, with the plug-in on it, allocates nothing for
// blocks up to the block size: not for the host's automation, not when the
// plug-in posts its own changes to the host from inside a block, not for a
// reset that an oversampling change forces, not when the transport stops.
#include "../unit/AllocationCounter.h"
#include "AaxTestHost.h"
#include "AudioPathSchedule.h"
#include "core/TavrelT510.h"
#include "sdk/aax/AaxTypes.h"
#include "sdk/aax/RenderContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::test {
namespace {

using namespace aaxlite;

// Counts the plug-in's automation requests instead of recording them, so
// that answering allocates nothing.
class CountingController : public TestController
{
public:
  AAX_Result PostSetValueRequest(const char* paramId, double normalizedValue) override
  {
    ++requests;
    if (std::string_view(paramId) == autoGainId)
      lastAutoGain = normalizedValue;
    return AAX_SUCCESS;
  }

  std::string autoGainId;
  int requests = 0;
  double lastAutoGain = -1.0;
};

TEST(RealTime, AaxRenderAllocatesNothingAfterInitialisation)
{
  CountingController controller;
  controller.sampleRate = kScheduleSampleRate;
  std::unique_ptr<TavrelT510> plugin(CreatePluginInstance(iplug::InstanceInfo{}));
  controller.autoGainId = plugin->GetParameterIdFromIndex(kParamAutoGain);
  ASSERT_EQ(plugin->Initialize(&controller), AAX_SUCCESS);
  ASSERT_LE(kScheduleBlockSize, plugin->GetBlockSize());

  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c)
  {
    in[c].resize(kScheduleBlockSize);
    out[c].resize(kScheduleBlockSize);
  }
  float* const inPtrs[2] = {in[0].data(), in[1].data()};
  float* const outPtrs[2] = {out[0].data(), out[1].data()};
  const int32_t frames = kScheduleBlockSize;
  TestTransport transport;
  RenderContext context;
  context.audioIn = inPtrs;
  context.audioOut = outPtrs;
  context.bufferLength = &frames;
  context.transport = &transport;
  context.effect = plugin.get();
  RenderContext* const instances[] = {&context};

  for (int block = 0; block < kScheduleBlocks; ++block)
  {
    FillTestBlock(inPtrs, block);
    transport.playing = TransportRunsIn(block);

    StartCountingAllocations();
    if (const ScheduledChange* change = ChangeBefore(block))
      plugin->UpdateParameterNormalizedValue(plugin->GetParameterIdFromIndex(change->paramIdx), change->normalized);
    iplug::IPlugAAX::RenderAudio(instances, instances + 1);
    const long allocations = StopCountingAllocations();
    ASSERT_EQ(allocations, 0) << "block " << block;
  }

  // The plug-in posted its own changes from the audio path, and the
  // transport stop switched the automatic gain off.
  EXPECT_GT(controller.requests, kScheduleBlocks / 2);
  EXPECT_EQ(controller.lastAutoGain, 0.0);
}

} // namespace
} // namespace tavrel::test
