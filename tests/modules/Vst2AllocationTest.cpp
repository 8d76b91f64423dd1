// The VST 2.4 adapter's audio entries, with the plug-in on them, allocate
// nothing: not in the single- or double-precision call, not for the host's
// parameter calls made on the audio thread, not when the plug-in automates
// the host from inside a block, not for a reset that an oversampling change
// forces, not when the transport stops.
#include "../unit/AllocationCounter.h"
#include "AudioPathSchedule.h"
#include "core/TavrelT510.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavrel::test {
namespace {

// The host's side: its time info and what it has been told; answering
// allocates nothing.
struct Host
{
  iplug::vst2::TimeInfo time{};
  int automated = 0;
  float lastAutoGain = -1.0f;

  static intptr_t Callback(vst_effect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt)
  {
    Host& host = *static_cast<Host*>(effect->host_internal);
    if (opcode == iplug::vst2::kHostGetTime)
      return reinterpret_cast<intptr_t>(&host.time);
    if (opcode == iplug::vst2::kHostAutomate)
    {
      ++host.automated;
      if (index == kParamAutoGain)
        host.lastAutoGain = opt;
    }
    return 0;
  }
};

TEST(RealTime, Vst2ProcessingAllocatesNothingAfterSetup)
{
  Host host;
  iplug::InstanceInfo info;
  info.hostCallback = reinterpret_cast<void*>(&Host::Callback);
  std::unique_ptr<TavrelT510> plugin(CreatePluginInstance(info));
  vst_effect* effect = plugin->GetEffect();
  effect->host_internal = &host;
  effect->control(effect, iplug::vst2::kEffOpen, 0, 0, nullptr, 0.0f);
  effect->control(effect, iplug::vst2::kEffSetSampleRate, 0, 0, nullptr, float(kScheduleSampleRate));
  effect->control(effect, iplug::vst2::kEffSetBlockSize, 0, kScheduleBlockSize, nullptr, 0.0f);
  effect->control(effect, iplug::vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);

  std::vector<float> in32[2], out32[2];
  std::vector<double> in64[2], out64[2];
  for (int c = 0; c < 2; ++c)
  {
    for (auto* buffer : {&in32[c], &out32[c]})
      buffer->resize(kScheduleBlockSize);
    for (auto* buffer : {&in64[c], &out64[c]})
      buffer->resize(kScheduleBlockSize);
  }
  float* inPtrs32[2] = {in32[0].data(), in32[1].data()};
  float* outPtrs32[2] = {out32[0].data(), out32[1].data()};
  double* inPtrs64[2] = {in64[0].data(), in64[1].data()};
  double* outPtrs64[2] = {out64[0].data(), out64[1].data()};

  for (int block = 0; block < kScheduleBlocks; ++block)
  {
    const bool doublePrecision = block % 2 != 0;
    if (doublePrecision)
      FillTestBlock(inPtrs64, block);
    else
      FillTestBlock(inPtrs32, block);
    host.time.flags = TransportRunsIn(block) ? iplug::vst2::kTimeTransportPlaying : 0;

    StartCountingAllocations();
    if (const ScheduledChange* change = ChangeBefore(block))
      effect->set_parameter(effect, uint32_t(change->paramIdx), float(change->normalized));
    if (doublePrecision)
      effect->process_double(effect, inPtrs64, outPtrs64, kScheduleBlockSize);
    else
      effect->process_float(effect, inPtrs32, outPtrs32, kScheduleBlockSize);
    const long allocations = StopCountingAllocations();
    ASSERT_EQ(allocations, 0) << "block " << block;
  }

  // The plug-in automated the host from the audio path, and the transport
  // stop switched the automatic gain off.
  EXPECT_GT(host.automated, kScheduleBlocks / 2);
  EXPECT_EQ(host.lastAutoGain, 0.0f);
}

} // namespace
} // namespace tavrel::test
