#pragma once
#include "iplug/IPluginBase.h"
#include "iplug/editor/WebViewEditorDelegate.h"

#include <string>

namespace iplug {

// The plug-in's side of the framework beyond the stores: parameter changes
// made by the plug-in itself, the editor hooks and preset recall. Format
// adapters override the Inform* hooks to reach their host.
class IPlugAPIBase : public IPluginBase, public WebViewEditorDelegate
{
public:
  explicit IPlugAPIBase(const Config& config);

  // Normalised value in: through the shape, snapped when stepped, clamped,
  // stored; the host is told, then the change handler runs on this thread.
  void SetParameterFromPlugin(int paramIdx, double normalizedValue) override;

  // Host notification hooks, filled by the format adapters.
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue);
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  // Asks a VST 2.4 host to refresh its view of the plug-in after a load.
  virtual void InformHostOfPresetChange();

  // Editor hooks.
  void HandleEditorOpen() override;
  virtual void HandleEditorClose();
  virtual void HandleWindowResize(int width, int height);
  bool HandlePageMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void HandleIdle() override;

  // Presets.
  bool RecallPreset(int idx);
  bool RecallPreset(const char* name);

  // Program files (.fxp) holding the current state. A write that cannot
  // finish prints "Error N" with the error number, leaves a file already at
  // the path as it was and returns false.
  bool WriteProgramFile(const std::string& path);
  // False, with nothing changed, for a file that is missing, not ours, or
  // whose state the state reader refuses.
  bool ReadProgramFile(const std::string& path);
};

} // namespace iplug
