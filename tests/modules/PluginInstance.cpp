/*
 * Drives one VST3 plug-in from the test bundle the way a host would. The constructor makes the
 * first class of a factory, initialises it with one shared host application and queries its
 * processor and controller. Start sets buses and begins processing, Process wraps AudioBuffers
 * into one process call, and the destructor undoes these steps in reverse. AudioBuffers and Sine
 * supply per-channel sample vectors with a pointer array for the plug-in, in float and double.
 */
#include "PluginInstance.h"

#include "HostApplication.h"
#include "MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tavrel::test {

render::Vst3Module& TestModule()
{
  // Loaded on the first call and kept for the rest of the run, so every test shares one module.
  static render::Vst3Module module(TAVREL_VST3_BUNDLE);
  return module;
}

template <typename Sample>
AudioBuffers<Sample>::AudioBuffers(int channels, int frames, Sample fill)
  : samples(size_t(channels), std::vector<Sample>(size_t(frames), fill))
{
  // The pointers point into the sample vectors, so after the samples are replaced the pointers
  // must be set again.
  for (auto& channel : samples)
    pointers.push_back(channel.data());
}

template <typename Sample>
AudioBuffers<Sample> Sine(int channels, int frames, double amplitude, int startFrame)
{
  AudioBuffers<Sample> buffers(channels, frames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      buffers.samples[size_t(c)][size_t(i)] =
        Sample(amplitude * std::sin(2.0 * std::numbers::pi * 997.0 * (startFrame + i) / kSampleRate + c));
  return buffers;
}

// Only float and double are instantiated.
template struct AudioBuffers<float>;
template struct AudioBuffers<double>;
template AudioBuffers<float> Sine<float>(int, int, double, int);
template AudioBuffers<double> Sine<double>(int, int, double, int);

namespace {

// One host application passed to every instance's initialise.
render::HostApplication gHost;

template <typename Interface>
Interface** Query(v3_component** component, const v3_tuid iid)
{
  Interface** result = nullptr;
  // The interface comes back holding a reference, which the destructor releases.
  if (v3_cpp_obj_query_interface(component, iid, &result) != V3_OK || !result)
    throw std::runtime_error("the component lacks an interface");
  return result;
}

} // namespace

PluginInstance::PluginInstance(v3_plugin_factory** factory)
{
  v3_class_info info{};
  // Only the factory's first class is made.
  if (v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK)
    throw std::runtime_error("no class information");
  void* object = nullptr;
  if (v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object) != V3_OK || !object)
    throw std::runtime_error("no instance");
  component = static_cast<v3_component**>(object);
  if (v3_cpp_obj_initialize(component, gHost.Interface()) != V3_OK)
    throw std::runtime_error("initialisation failed");
  processor = Query<v3_audio_processor>(component, v3_audio_processor_iid);
  controller = Query<v3_edit_controller>(component, v3_edit_controller_iid);
}

PluginInstance::~PluginInstance()
{
  // Skipped when Start never finished, since a failing ASSERT returns from it early.
  if (started)
  {
    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
  }
  // Terminate comes before the references are dropped; the three unrefs match the created instance
  // and the two queries.
  v3_cpp_obj_terminate(component);
  v3_cpp_obj_unref(controller);
  v3_cpp_obj_unref(processor);
  v3_cpp_obj_unref(component);
}

v3_result PluginInstance::SetArrangements(v3_speaker_arrangement input, v3_speaker_arrangement output)
{
  return v3_cpp_obj(processor)->set_bus_arrangements(processor, &input, 1, &output, 1);
}

void PluginInstance::Start(int channels, int32_t sampleSize)
{
  // One channel means mono; any other count is laid out as left plus right.
  const v3_speaker_arrangement arrangement = channels == 1 ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
  ASSERT_EQ(SetArrangements(arrangement, arrangement), V3_OK);
  ASSERT_EQ(v3_cpp_obj(processor)->can_process_sample_size(processor, sampleSize), V3_OK);
  // kMaxBlock is the largest block promised to the plug-in for later Process calls.
  v3_process_setup setup{V3_REALTIME, sampleSize, kMaxBlock, kSampleRate};
  ASSERT_EQ(v3_cpp_obj(processor)->setup_processing(processor, &setup), V3_OK);
  ASSERT_EQ(v3_cpp_obj(component)->set_active(component, true), V3_OK);
  ASSERT_EQ(v3_cpp_obj(processor)->set_processing(processor, true), V3_OK);
  // Set only after every step above passed.
  started = true;
}

template <typename Sample>
v3_result PluginInstance::Process(AudioBuffers<Sample>* input, AudioBuffers<Sample>& output,
                                  render::ParameterChanges* inputChanges, render::ParameterChanges* outputChanges)
{
  // The sample type picks the 32- or 64-bit buffer fields at compile time.
  constexpr bool is64 = sizeof(Sample) == sizeof(double);
  v3_audio_bus_buffers inBus{};
  v3_audio_bus_buffers outBus{};
  outBus.num_channels = int32_t(output.samples.size());
  if constexpr (is64)
    outBus.channel_buffers_64 = output.Pointers();
  else
    outBus.channel_buffers_32 = output.Pointers();
  // Without input the plug-in sees no input bus at all.
  if (input)
  {
    inBus.num_channels = int32_t(input->samples.size());
    if constexpr (is64)
      inBus.channel_buffers_64 = input->Pointers();
    else
      inBus.channel_buffers_32 = input->Pointers();
  }

  v3_process_context context{};
  // Every call reports a playing transport at kSampleRate.
  context.state = V3_PROCESS_CTX_PLAYING;
  context.sample_rate = kSampleRate;

  v3_process_data data{};
  data.process_mode = V3_REALTIME;
  data.symbolic_sample_size = is64 ? V3_SAMPLE_64 : V3_SAMPLE_32;
  // The frame count comes from the output, so an input must hold at least as many frames.
  data.nframes = output.Frames();
  data.num_input_buses = input ? 1 : 0;
  data.num_output_buses = 1;
  data.inputs = input ? &inBus : nullptr;
  data.outputs = &outBus;
  // Either list of parameter changes may be null, which passes none.
  data.input_params = inputChanges ? inputChanges->Interface() : nullptr;
  data.output_params = outputChanges ? outputChanges->Interface() : nullptr;
  data.ctx = &context;
  return v3_cpp_obj(processor)->process(processor, &data);
}

template v3_result PluginInstance::Process<float>(AudioBuffers<float>*, AudioBuffers<float>&,
                                                  render::ParameterChanges*, render::ParameterChanges*);
template v3_result PluginInstance::Process<double>(AudioBuffers<double>*, AudioBuffers<double>&,
                                                   render::ParameterChanges*, render::ParameterChanges*);

std::vector<uint8_t> PluginInstance::GetState()
{
  render::MemoryStream stream;
  // EXPECT rather than ASSERT, so the bytes are returned even after a failure.
  EXPECT_EQ(v3_cpp_obj(component)->get_state(component, stream.Interface()), V3_OK);
  return stream.bytes;
}

v3_result PluginInstance::SetState(const std::vector<uint8_t>& bytes)
{
  render::MemoryStream stream;
  stream.bytes = bytes;
  // The result goes back to the caller to check.
  return v3_cpp_obj(component)->set_state(component, stream.Interface());
}

double PluginInstance::Normalized(v3_param_id id)
{
  return v3_cpp_obj(controller)->get_parameter_normalised(controller, id);
}

} // namespace tavrel::test
