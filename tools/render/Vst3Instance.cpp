/*
 * Drives one plug-in instance through the host life cycle. The constructor creates and initialises
 * the component, hands its state to the controller, reads the parameter list and starts
 * processing, and Shutdown undoes these steps in reverse. The flags initialized, active and
 * processing are set only after the matching call succeeds, so a constructor that throws part way
 * runs Shutdown over exactly what was started. Parameter values go to the controller at once and
 * wait in inputChanges for the next Process call, which clears them afterwards.
 */
#include "Vst3Instance.h"

#include "MemoryStream.h"
#include "Vst3Module.h"

#include <stdexcept>

namespace render {
namespace {

void Check(v3_result result, const std::string& what)
{
  if (result != V3_OK)
    throw std::runtime_error("the plug-in failed to " + what + " (result " + std::to_string(result) + ")");
}

// Reads up to `capacity` units or up to the first zero, encoding each unit as one, two or three
// bytes; for example, U+00E9 becomes 0xC3 0xA9.
std::string Utf8FromUtf16(const int16_t* text, size_t capacity)
{
  std::string out;
  for (size_t i = 0; i < capacity && text[i] != 0; ++i)
  {
    const auto unit = static_cast<uint16_t>(text[i]);
    if (unit < 0x80)
      out += static_cast<char>(unit);
    else if (unit < 0x800)
    {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

// The returned pointer holds its own reference from query_interface, which Shutdown releases.
template <typename Interface>
Interface** Query(v3_component** component, const v3_tuid iid, const char* name)
{
  Interface** result = nullptr;
  if (v3_cpp_obj_query_interface(component, iid, &result) != V3_OK || !result)
    throw std::runtime_error(std::string("the component has no ") + name);
  return result;
}

} // namespace

Vst3Instance::Vst3Instance(const Vst3Module& module, int channels, double sampleRate, int maxBlockSize)
  : channelCount(channels), rate(sampleRate)
{
  // Checked before anything is created, so a rejection leaves nothing to undo.
  if (channels != 1 && channels != 2)
    throw std::runtime_error("only mono and stereo are supported, not " + std::to_string(channels) + " channels");
  try
  {
    Create(module);
    ReadParameters();
    Start(sampleRate, maxBlockSize);
  }
  catch (...)
  {
    Shutdown();
    throw;
  }
}

Vst3Instance::~Vst3Instance()
{
  Shutdown();
}

void Vst3Instance::Create(const Vst3Module& module)
{
  const v3_class_info info = module.AudioModuleClass();
  v3_plugin_factory** factory = module.Factory();
  void* object = nullptr;
  Check(v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object), "create its component");
  if (!object)
    throw std::runtime_error("the factory returned no component");
  component = static_cast<v3_component**>(object);

  // initialized is set only after initialize succeeds, so terminate is called only on a component
  // that was initialised.
  Check(v3_cpp_obj_initialize(component, host.Interface()), "initialize");
  initialized = true;
  processor = Query<v3_audio_processor>(component, v3_audio_processor_iid, "IAudioProcessor");
  // A component that is its own controller is already initialised.
  controller = Query<v3_edit_controller>(component, v3_edit_controller_iid, "IEditController");
  HandComponentStateToController();
}

void Vst3Instance::HandComponentStateToController()
{
  MemoryStream state;
  // get_state leaves the stream position at the end of what it wrote. Rewinding to 0 lets the
  // controller read the state from its start.
  Check(v3_cpp_obj(component)->get_state(component, state.Interface()), "write its component state");
  state.position = 0;
  Check(v3_cpp_obj(controller)->set_component_state(controller, state.Interface()), "give its controller the component state");
}

void Vst3Instance::ReadParameters()
{
  const int32_t count = v3_cpp_obj(controller)->get_parameter_count(controller);
  for (int32_t i = 0; i < count; ++i)
  {
    v3_param_info info{};
    Check(v3_cpp_obj(controller)->get_parameter_info(controller, i, &info), "describe parameter " + std::to_string(i));
    parameters.push_back({info.param_id, Utf8FromUtf16(info.title, std::size(info.title)), info.flags});
  }
}

void Vst3Instance::Start(double sampleRate, int maxBlockSize)
{
  // The same single-bus arrangement is offered for input and output: the mono speaker bit, or left
  // and right together.
  v3_speaker_arrangement arrangement = channelCount == 1 ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
  const char* layout = channelCount == 1 ? "mono" : "stereo";
  Check(v3_cpp_obj(processor)->set_bus_arrangements(processor, &arrangement, 1, &arrangement, 1),
        std::string("accept ") + layout + " buses");
  Check(v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, V3_INPUT, 0, true), "activate its input bus");
  Check(v3_cpp_obj(component)->activate_bus(component, V3_AUDIO, V3_OUTPUT, 0, true), "activate its output bus");
  // Any result other than V3_OK throws, which here means the plug-in refused 32-bit samples.
  Check(v3_cpp_obj(processor)->can_process_sample_size(processor, V3_SAMPLE_32), "process 32-bit samples");

  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxBlockSize, sampleRate};
  Check(v3_cpp_obj(processor)->setup_processing(processor, &setup), "set up processing");
  Check(v3_cpp_obj(component)->set_active(component, true), "activate");
  active = true;
  Check(v3_cpp_obj(processor)->set_processing(processor, true), "start processing");
  processing = true;
}

void Vst3Instance::Shutdown()
{
  // Undoes start-up in reverse order and clears each flag and pointer, so a second call does
  // nothing.
  if (processing)
    v3_cpp_obj(processor)->set_processing(processor, false);
  processing = false;
  if (active)
    v3_cpp_obj(component)->set_active(component, false);
  active = false;
  if (initialized)
    v3_cpp_obj_terminate(component);
  initialized = false;
  if (controller)
    v3_cpp_obj_unref(controller);
  controller = nullptr;
  if (processor)
    v3_cpp_obj_unref(processor);
  processor = nullptr;
  if (component)
    v3_cpp_obj_unref(component);
  component = nullptr;
}

const ParameterInfo& Vst3Instance::ParameterTitled(const std::string& title) const
{
  // The first exact, case-sensitive match wins. When there is no match, the error message lists
  // every title the plug-in reported.
  for (const auto& parameter : parameters)
    if (parameter.title == title)
      return parameter;
  std::string titles;
  for (const auto& parameter : parameters)
    titles += "\n  \"" + parameter.title + "\"";
  throw std::runtime_error("the plug-in has no parameter \"" + title + "\"; it has:" + titles);
}

const ParameterInfo& Vst3Instance::BypassParameter() const
{
  // Returns the first parameter whose flags include V3_PARAM_IS_BYPASS; only that bit is tested.
  for (const auto& parameter : parameters)
    if (parameter.flags & V3_PARAM_IS_BYPASS)
      return parameter;
  throw std::runtime_error("the plug-in has no bypass parameter");
}

double Vst3Instance::PlainToNormalized(v3_param_id id, double plain) const
{
  return v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, id, plain);
}

double Vst3Instance::NormalizedToPlain(v3_param_id id, double normalized) const
{
  return v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, id, normalized);
}

void Vst3Instance::SetParameter(v3_param_id id, double normalized)
{
  Check(v3_cpp_obj(controller)->set_parameter_normalised(controller, id, normalized),
        "take the value of parameter " + std::to_string(id));
  // Queued at sample offset 0. Setting the same id twice before a Process call appends two points
  // to that id's queue.
  inputChanges.AddPoint(id, 0, normalized);
}

void Vst3Instance::Process(float** inputs, float** outputs, int frames, int64_t projectTimeSamples, bool transportRunning)
{
  v3_audio_bus_buffers input{};
  input.num_channels = channelCount;
  input.channel_buffers_32 = inputs;
  v3_audio_bus_buffers output{};
  output.num_channels = channelCount;
  output.channel_buffers_32 = outputs;

  v3_process_context context{};
  // Continuous time is always marked valid, and the playing bit is added only when
  // transportRunning is set. Project time and continuous time both count samples from the render's
  // first frame.
  context.state = V3_PROCESS_CTX_CONT_TIME_VALID | (transportRunning ? V3_PROCESS_CTX_PLAYING : 0);
  context.sample_rate = rate;
  context.project_time_in_samples = projectTimeSamples;
  context.continuous_time_in_samples = projectTimeSamples;

  // Cleared before the call so that outputChanges holds only what the plug-in reported during this
  // block.
  outputChanges.Clear();
  v3_process_data data{};
  data.process_mode = V3_REALTIME;
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = frames;
  data.num_input_buses = 1;
  data.num_output_buses = 1;
  data.inputs = &input;
  data.outputs = &output;
  data.input_params = inputChanges.Interface();
  data.output_params = outputChanges.Interface();
  data.ctx = &context;
  Check(v3_cpp_obj(processor)->process(processor, &data), "process a block");
  // Each point reaches the processor only once. The following block gets an empty inputChanges
  // unless SetParameter is called again.
  inputChanges.Clear();
}

} // namespace render
