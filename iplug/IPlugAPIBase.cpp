/*
 * Supplies the base's defaults: host-notification and editor hooks that do nothing, parameter
 * changes from the plug-in, and preset recall.
 */
#include "iplug/IPlugAPIBase.h"

#include <cstring>
#include <string>

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config)
  : IPluginBase(config)
  , WebViewEditorDelegate(static_cast<IPluginBase&>(*this))
{
}

void IPlugAPIBase::SetParameterFromPlugin(int paramIdx, double normalizedValue)
{
  // The store is updated before the host is told and before the change hook runs with kUI.
  GetParam(paramIdx)->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  HandleParameterChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::InformHostOfParamChange(int, double) {}
void IPlugAPIBase::BeginInformHostOfParamChange(int) {}
void IPlugAPIBase::EndInformHostOfParamChange(int) {}
void IPlugAPIBase::InformHostOfPresetChange() {}

void IPlugAPIBase::HandleEditorOpen() {}
void IPlugAPIBase::HandleEditorClose() {}
void IPlugAPIBase::HandleWindowResize(int, int) {}
bool IPlugAPIBase::HandlePageMessage(int, int, int, const void*) { return false; }
void IPlugAPIBase::HandleIdle() {}

bool IPlugAPIBase::RecallPreset(int idx)
{
  PresetSlot* slot = GetPreset(idx);
  if (!slot)
    return false;

  if (slot->initialized)
  {
    // Restores the slot's saved state from its start; a result below 1 counts as failure, and the
    // current preset index is left as it was.
    if (ReadStateChunk(slot->chunk, 0) < 1)
      return false;
  }
  else
  {
    // An empty slot instead captures the current state, named after the preset names already
    // containing "user preset": with two, it becomes "user preset 3".
    int userPresets = 0;
    for (int i = 0; i < NPresets(); ++i)
      if (std::strstr(GetPreset(i)->name, "user preset"))
        ++userPresets;
    slot->initialized = true;
    slot->SetName("user preset " + std::to_string(userPresets + 1));
    slot->chunk.Clear();
    WriteStateChunk(slot->chunk);
  }
  SetCurrentPresetIdx(idx);
  SendAllParameterValues();
  return true;
}

bool IPlugAPIBase::RecallPreset(const char* name)
{
  if (!name || !*name)
    return false;
  // The first preset whose name matches exactly is recalled.
  for (int i = 0; i < NPresets(); ++i)
    if (std::strcmp(GetPreset(i)->name, name) == 0)
      return RecallPreset(i);
  return false;
}

} // namespace iplug
