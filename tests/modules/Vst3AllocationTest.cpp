// The VST3 adapter's process call, with the plug-in on it, allocates
// nothing: not for the host's parameter changes it applies, not for the
// changes the plug-in reports back from inside the call, not for a reset
// that an oversampling change forces, not when the transport stops.
#include "../unit/AllocationCounter.h"
#include "AudioPathSchedule.h"
#include "ParameterChanges.h"
#include "core/TavrelT510.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrel::test {
namespace {

TEST(RealTime, Vst3ProcessAllocatesNothingAfterSetup)
{
  v3_funknown** unknown = CreatePluginInstance(iplug::InstanceInfo{})->AudioProcessorInterface();
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(unknown, v3_component_iid, &component), V3_OK);
  ASSERT_EQ(v3_cpp_obj_query_interface(unknown, v3_audio_processor_iid, &processor), V3_OK);
  v3_cpp_obj_unref(unknown);
  ASSERT_EQ(v3_cpp_obj_initialize(component, nullptr), V3_OK);
  v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
  ASSERT_EQ(v3_cpp_obj(processor)->set_bus_arrangements(processor, &stereo, 1, &stereo, 1), V3_OK);
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, kScheduleBlockSize, kScheduleSampleRate};
  ASSERT_EQ(v3_cpp_obj(processor)->setup_processing(processor, &setup), V3_OK);
  ASSERT_EQ(v3_cpp_obj(component)->set_active(component, true), V3_OK);
  ASSERT_EQ(v3_cpp_obj(processor)->set_processing(processor, true), V3_OK);

  // The host's side is made before the audio runs: one input change list
  // per block, and output changes with a queue and room for every
  // parameter, so that only the plug-in's own allocations are counted.
  std::vector<render::ParameterChanges> inputChanges(kScheduleBlocks);
  for (int block = 0; block < kScheduleBlocks; ++block)
    if (const ScheduledChange* change = ChangeBefore(block))
      inputChanges[size_t(block)].AddPoint(v3_param_id(change->paramIdx), 0, change->normalized);
  render::ParameterChanges reported;
  for (int idx = 0; idx < kParamCount; ++idx)
    reported.queues[reported.IndexFor(v3_param_id(idx))].points.reserve(4 * kScheduleBlocks);

  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c)
  {
    in[c].resize(kScheduleBlockSize);
    out[c].resize(kScheduleBlockSize);
  }
  float* inPtrs[2] = {in[0].data(), in[1].data()};
  float* outPtrs[2] = {out[0].data(), out[1].data()};
  v3_audio_bus_buffers inBus{};
  inBus.num_channels = 2;
  inBus.channel_buffers_32 = inPtrs;
  v3_audio_bus_buffers outBus{};
  outBus.num_channels = 2;
  outBus.channel_buffers_32 = outPtrs;
  v3_process_context context{};

  for (int block = 0; block < kScheduleBlocks; ++block)
  {
    FillTestBlock(inPtrs, block);
    context.state = TransportRunsIn(block) ? V3_PROCESS_CTX_PLAYING : 0;
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = kScheduleBlockSize;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.input_params = inputChanges[size_t(block)].Interface();
    data.output_params = reported.Interface();
    data.ctx = &context;

    StartCountingAllocations();
    const v3_result result = v3_cpp_obj(processor)->process(processor, &data);
    const long allocations = StopCountingAllocations();
    ASSERT_EQ(result, V3_OK) << "block " << block;
    ASSERT_EQ(allocations, 0) << "block " << block;
  }

  // The run reached the paths it is meant to cover: the plug-in reported
  // its own changes, and the transport stop switched the automatic gain off.
  EXPECT_EQ(reported.queues.size(), size_t(kParamCount)) << "only the queues made before the run";
  EXPECT_FALSE(reported.queues[kParamInputTrim].points.empty());
  ASSERT_FALSE(reported.queues[kParamAutoGain].points.empty());
  EXPECT_EQ(reported.queues[kParamAutoGain].points.back().second, 0.0);

  v3_cpp_obj(processor)->set_processing(processor, false);
  v3_cpp_obj(component)->set_active(component, false);
  v3_cpp_obj_terminate(component);
  v3_cpp_obj_unref(processor);
  v3_cpp_obj_unref(component);
}

} // namespace
} // namespace tavrel::test
