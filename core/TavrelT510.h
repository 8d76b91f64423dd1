#pragma once
#include "core/Parameters.h"
#include "core/PluginConfig.h"
#include "dsp/AnalogStage.h"
#include "dsp/AutoGain.h"
#include "dsp/CompressorChannel.h"
#include "iplug/dsp/OverSampler.h"
#include "iplug/PluginBase.h"
#include "iplug/RelaxedAtomic.h"

#include <mutex>
#include <string>
#include <vector>

namespace tavrel {

// The compressor/limiter plug-in. The same class is built on the framework
// base of every format; its members are public so that tests and tools can
// look at the processing objects the hooks act on.
class TavrelT510 : public iplug::Plugin
{
public:
  explicit TavrelT510(const iplug::InstanceInfo& info);
  ~TavrelT510() override;

  // Editor hooks.
  void HandleWindowResize(int width, int height) override;
  void HandleEditorOpen() override;
  void HandleEditorClose() override;
  void HandleParameterChange(int paramIdx, iplug::ChangeSource source, int sampleOffset) override;
  void HandleUiParameterChange(int paramIdx, iplug::ChangeSource source) override;
  bool HandlePageMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  bool WriteStateChunk(iplug::ByteChunk& chunk) override;
  std::optional<iplug::StateValues> ReadStateValues(const iplug::ByteChunk& chunk, int startPos) const override;
#if defined(IPLUG_AAX)
  iplug::IPlugAAXView_Interface* ProvideAaxViewInterface() override;
#endif
  void HandleIdle() override;

  // Processing hooks.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  void HandleReset() override;

  // Settings folder and preferences.
  int ReadPreferences();
  void WritePreferences(int dark);

  // User presets: program files in the settings folder.
  void ScanUserPresets();
  void SaveUserPreset(const std::string& name);
  void LoadUserPreset(const std::string& name);

  // The editor-init function: decodes the embedded page into the web view.
  void LoadEmbeddedPage();

#if defined(IPLUG_AAX)
  iplug::IPlugAAXView_Interface aaxViewInterface;
#endif
  int connectedInputs = 0;
  int cachedBlockSize = 0;
  iplug::RelaxedAtomic<int> cachedSampleRate{0};
  int oversamplingRatio = 1;
  bool transportWasRunning = false;
  iplug::RelaxedAtomic<bool> forceReset{true};
  iplug::RelaxedAtomic<bool> bypassOn{false};
  iplug::RelaxedAtomic<bool> paramsChangedByDsp{false};
  std::vector<std::string> userPresetNames;
  iplug::RelaxedAtomic<double> blockGain{1.0};
  iplug::RelaxedAtomic<double> grHold{1.0};
  std::mutex settingsMutex;
  iplug::OverSampler oversampler{iplug::kNone, true, 4, 2};
  int darkMode = 0;
  CompressorChannel compressorChannels[2];
  AnalogStage preStage[2];
  AnalogStage postStage[2];
  AutoGainVU inputAnalyser;
  AutoGainVU outputAnalyser;

private:
  // Parameter-change actions, by index; some continue with another index.
  // Without `derive`, no other parameter's value is set from this one.
  void ApplyParameterAction(int paramIdx, bool derive);
  void LinkOutputTrim();
  void MakeupGainStep(int paramIdx);

  // Steps of the audio path that change parameters themselves.
  void TransportStep();
  void AutoGainStep();
  void AutoGainReductionStep();
  // Stores a plain value clamped to the range, then sets it from the plugin
  // in its normalised form, so the host is told and the handler runs.
  void WriteParameterFromDsp(int paramIdx, double plain);

  // The dry signal of the oversampled section; at factor none the section
  // works in place, so the dry copy needs a buffer of its own.
  std::vector<double> dryBuffers[2];
};

// Creates one instance under the module-wide creation lock.
TavrelT510* CreatePluginInstance(const iplug::InstanceInfo& info);

} // namespace tavrel
