#pragma once
#include "iplug/IPluginBase.h"

#include <string>

namespace iplug {

// The plug-in's side of the framework beyond the stores: parameter changes
// made by the plug-in itself, the editor hooks and preset recall. Format
// adapters override the Inform* hooks to reach their host.
class IPlugAPIBase : public IPluginBase
{
public:
  explicit IPlugAPIBase(const Config& config);

  // Normalised value in: through the shape, snapped when stepped, clamped,
  // stored; the host is told, then the change handler runs on this thread.
  void SetParameterFromPlugin(int paramIdx, double normalizedValue);

  // Host notification hooks, filled by the format adapters.
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue);
  virtual void BeginInformHostOfParamChange(int paramIdx);
  virtual void EndInformHostOfParamChange(int paramIdx);
  // Asks a VST 2.4 host to refresh its view of the plug-in after a load.
  virtual void InformHostOfPresetChange();

  // Editor hooks.
  virtual void HandleEditorOpen();
  virtual void HandleEditorClose();
  virtual void HandleWindowResize(int width, int height);
  virtual bool HandlePageMessage(int msgTag, int ctrlTag, int dataSize, const void* data);
  virtual void HandleIdle();
  // Sends every parameter's value to the page; the editor bridge fills it.
  virtual void SendAllParameterValues();

  // Presets.
  bool RecallPreset(int idx);
  bool RecallPreset(const char* name);

  // Program files (.fxp) holding the current state.
  bool WriteProgramFile(const std::string& path);
  bool ReadProgramFile(const std::string& path);
};

} // namespace iplug
