// Get, set into a new instance, get: over random sessions of host
// automation, page edits and the audio path's own changes, the VST3
// component state comes back byte for byte, the new instance's processing
// follows it as the old one's did, and it sounds the same every time.
#include "MemoryStream.h"
#include "ParameterChanges.h"
#include "RandomSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel::test {
namespace {

// One instance of the plug-in on the VST3 adapter, driven through its
// component and processor interfaces.
class Vst3Session : public SessionInstance
{
public:
  // Seeds the C random generator before anything else, so whatever draws on std::rand during this
  // session repeats for the same seed. The steps after it follow the VST3 order: query both
  // interfaces, initialize, set the buses and the processing setup, then activate and start
  // processing.
  explicit Vst3Session(unsigned seed)
  {
    std::srand(seed);
    plugin = CreatePluginInstance(iplug::InstanceInfo{});
    v3_funknown** unknown = plugin->AudioProcessorInterface();
    v3_cpp_obj_query_interface(unknown, v3_component_iid, &mComponent);
    v3_cpp_obj_query_interface(unknown, v3_audio_processor_iid, &mProcessor);
    // Each query above holds its own reference, which the destructor releases; only the reference
    // returned for the unknown is dropped here.
    v3_cpp_obj_unref(unknown);
    v3_cpp_obj_initialize(mComponent, nullptr);
    v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
    v3_cpp_obj(mProcessor)->set_bus_arrangements(mProcessor, &stereo, 1, &stereo, 1);
    // Realtime mode, 32-bit samples, kSessionBlock as the largest block and kSessionRate as the
    // rate; Process uses the same mode, sample size and block length.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, kSessionBlock, kSessionRate};
    v3_cpp_obj(mProcessor)->setup_processing(mProcessor, &setup);
    v3_cpp_obj(mComponent)->set_active(mComponent, true);
    v3_cpp_obj(mProcessor)->set_processing(mProcessor, true);
  }

  // Undoes the constructor in reverse: stop processing, deactivate, terminate, then release both
  // interfaces.
  ~Vst3Session()
  {
    v3_cpp_obj(mProcessor)->set_processing(mProcessor, false);
    v3_cpp_obj(mComponent)->set_active(mComponent, false);
    v3_cpp_obj_terminate(mComponent);
    v3_cpp_obj_unref(mProcessor);
    v3_cpp_obj_unref(mComponent);
  }

  // The value arrives as one point at offset 0 inside a real process call with the transport
  // playing, so it reaches the processor the way host automation does; this also uses up one block
  // of session audio.
  void SetFromHost(int paramIdx, double normalized) override
  {
    render::ParameterChanges changes;
    changes.AddPoint(v3_param_id(paramIdx), 0, normalized);
    Process(true, &changes);
  }

  std::vector<std::vector<float>> Process(bool playing) override { return Process(playing, nullptr); }

  std::vector<std::vector<float>> Process(bool playing, render::ParameterChanges* changes)
  {
    // mBlocks picks the next block of session audio, so every call, including those made from
    // SetFromHost, advances through the same input.
    std::vector<std::vector<float>> input = SessionAudio(mBlocks++);
    std::vector<std::vector<float>> output(2, std::vector<float>(kSessionBlock));
    float* in[2] = {input[0].data(), input[1].data()};
    float* out[2] = {output[0].data(), output[1].data()};
    v3_audio_bus_buffers inBus{};
    inBus.num_channels = 2;
    inBus.channel_buffers_32 = in;
    v3_audio_bus_buffers outBus{};
    outBus.num_channels = 2;
    outBus.channel_buffers_32 = out;
    v3_process_context context{};
    context.state = playing ? V3_PROCESS_CTX_PLAYING : 0;
    context.sample_rate = kSessionRate;

    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = kSessionBlock;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    // Without changes, the processor receives no parameter queue at all.
    data.input_params = changes ? changes->Interface() : nullptr;
    data.ctx = &context;
    v3_cpp_obj(mProcessor)->process(mProcessor, &data);
    return output;
  }

  std::vector<uint8_t> GetState()
  {
    render::MemoryStream stream;
    v3_cpp_obj(mComponent)->get_state(mComponent, stream.Interface());
    return stream.bytes;
  }

  // Returns the component's own result; the test counts only V3_OK as a successful restore.
  v3_result SetState(const std::vector<uint8_t>& bytes)
  {
    render::MemoryStream stream;
    stream.bytes = bytes;
    return v3_cpp_obj(mComponent)->set_state(mComponent, stream.Interface());
  }

private:
  v3_component** mComponent = nullptr;
  v3_audio_processor** mProcessor = nullptr;
  int mBlocks = 0;
};

TEST(Vst3RestoreProperty, GetSetGetGivesTheSameStateAndTheSameAudio)
{
  ExpectExactRestoresOverRandomSessions<Vst3Session>(
    [](Vst3Session& session) { return session.GetState(); },
    [](Vst3Session& session, const std::vector<uint8_t>& bytes) { return session.SetState(bytes) == V3_OK; });
}

} // namespace
} // namespace tavrel::test
