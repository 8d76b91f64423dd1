#pragma once
#include "ParameterChanges.h"
#include "Vst3Module.h"

#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>

#include <cstdint>
#include <vector>

namespace tavrel::test {

constexpr double kSampleRate = 44100.0;
constexpr int kMaxBlock = 512;

// The bundle built with these tests, loaded once per test process.
render::Vst3Module& TestModule();

// Channel buffers of one process call.
template <typename Sample>
struct AudioBuffers
{
  AudioBuffers(int channels, int frames, Sample fill = 0);
  int Frames() const { return int(samples.front().size()); }
  Sample** Pointers() { return pointers.data(); }

  std::vector<std::vector<Sample>> samples;
  std::vector<Sample*> pointers;
};

// A sine of the given peak level, continuing from `startFrame`.
template <typename Sample>
AudioBuffers<Sample> Sine(int channels, int frames, double amplitude, int startFrame = 0);

// One plug-in instance, driven only through the interfaces a host sees. It
// is created as a component, initialised with a host context, and asked for
// its audio processor and edit controller; the destructor terminates it and
// releases every interface.
class PluginInstance
{
public:
  explicit PluginInstance(v3_plugin_factory** factory = TestModule().Factory());
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  v3_result SetArrangements(v3_speaker_arrangement input, v3_speaker_arrangement output);
  // Mono or stereo buses, set up for the sample size, active and processing.
  void Start(int channels, int32_t sampleSize);

  // One process call; a null input gives the plug-in no input bus.
  template <typename Sample>
  v3_result Process(AudioBuffers<Sample>* input, AudioBuffers<Sample>& output,
                    render::ParameterChanges* inputChanges = nullptr,
                    render::ParameterChanges* outputChanges = nullptr);

  std::vector<uint8_t> GetState();
  v3_result SetState(const std::vector<uint8_t>& bytes);

  double Normalized(v3_param_id id);

  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;

private:
  bool started = false;
};

} // namespace tavrel::test
