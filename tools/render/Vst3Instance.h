#pragma once
#include "HostApplication.h"
#include "ParameterChanges.h"

#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>

#include <string>
#include <vector>

namespace render {

class Vst3Module;

struct ParameterInfo
{
  v3_param_id id;
  std::string title;
  int32_t flags;
};

// One plug-in instance driven the way a host drives it: created from the
// module's audio module class, initialised with a host context, its
// controller given the component's state, buses set to mono or stereo,
// processing set up for 32-bit samples, then activated. Every failure of the
// plug-in throws std::runtime_error; the destructor deactivates, terminates
// and releases the instance.
class Vst3Instance
{
public:
  Vst3Instance(const Vst3Module& module, int channels, double sampleRate, int maxBlockSize);
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  v3_edit_controller** Controller() const { return controller; }
  const std::vector<ParameterInfo>& Parameters() const { return parameters; }
  const ParameterInfo& ParameterTitled(const std::string& title) const;
  const ParameterInfo& BypassParameter() const;
  double PlainToNormalized(v3_param_id id, double plain) const;
  double NormalizedToPlain(v3_param_id id, double normalized) const;

  // Sets the value on the controller and delivers it to the processor at the
  // start of the next process call.
  void SetParameter(v3_param_id id, double normalized);

  void Process(float** inputs, float** outputs, int frames, int64_t projectTimeSamples, bool transportRunning);

private:
  void Create(const Vst3Module& module);
  void Start(double sampleRate, int maxBlockSize);
  void HandComponentStateToController();
  void ReadParameters();
  void Shutdown();

  int channelCount;
  double rate;
  HostApplication host;
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;
  bool initialized = false;
  bool active = false;
  bool processing = false;
  std::vector<ParameterInfo> parameters;
  ParameterChanges inputChanges;
  ParameterChanges outputChanges;
};

} // namespace render
