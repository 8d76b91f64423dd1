/*
 * Builds the parameter and preset store from the config and implements the raw state layout.
 * Writing appends each parameter's value as one double. Reading builds a StateValues without
 * touching any parameter, and applying sets those values and then runs both change hooks for every
 * parameter. Preset slots hold a state chunk made by the same writer.
 */
#include "iplug/IPluginBase.h"

#include <cmath>
#include <cstdio>

namespace iplug {

IPluginBase::IPluginBase(const Config& config)
  : mConfig(config)
  , mPresets(size_t(config.nPresets > 0 ? config.nPresets : 0))
{
  mParams.reserve(size_t(config.nParams));
  for (int i = 0; i < config.nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

std::string IPluginBase::GetPluginVersionText() const
{
  char buf[32];
  const int v = mConfig.vendorVersion;
  std::snprintf(buf, sizeof buf, "%d.%d.%d", VersionMajor(v), VersionMinor(v), VersionPatch(v));
  return buf;
}

void IPluginBase::DefaultParamValues()
{
  for (auto& param : mParams)
    param->SetToDefault();
}

void IPluginBase::OnParamReset(ChangeSource source)
{
  // In ApplyState this runs only after every value is set, so each hook sees the whole new state.
  for (int i = 0; i < NParams(); ++i)
  {
    HandleParameterChange(i, source, -1);
    HandleUiParameterChange(i, source);
  }
}

void IPluginBase::HandleParameterChange(int, ChangeSource, int) {}

void IPluginBase::HandleUiParameterChange(int, ChangeSource) {}

bool IPluginBase::WriteStateChunk(ByteChunk& chunk)
{
  for (auto& param : mParams)
  {
    const double value = param->Value();
    chunk.Put(&value);
  }
  return true;
}

std::optional<StateValues> IPluginBase::ReadStateValues(const ByteChunk& chunk, int startPos) const
{
  return ReadParameterBlock(chunk, startPos);
}

void IPluginBase::ApplyState(const StateValues& state)
{
  for (int i = 0; i < NParams(); ++i)
    if (const std::optional<double>& value = state.values[size_t(i)])
      GetParam(i)->Set(*value);
  OnParamReset(kPresetRecall);
}

int IPluginBase::ReadStateChunk(const ByteChunk& chunk, int startPos)
{
  const std::optional<StateValues> state = ReadStateValues(chunk, startPos);
  if (!state)
    return -1;
  ApplyState(*state);
  return state->endPos;
}

std::optional<StateValues> IPluginBase::ReadParameterBlock(const ByteChunk& chunk, int startPos) const
{
  // Checks up front that all the doubles fit, e.g. 4 parameters need 32 bytes from startPos, so
  // the Gets below stay inside the chunk.
  if (!chunk.Holds(startPos, NParams() * int(sizeof(double))))
    return std::nullopt;
  StateValues state{std::vector<std::optional<double>>(size_t(NParams())), startPos};
  for (auto& value : state.values)
  {
    double raw = 0.0;
    // Get returns the position after the value, so endPos advances 8 bytes per parameter and ends
    // right after the block.
    state.endPos = chunk.Get(&raw, state.endPos);
    // A raw double that is not a number would poison every reader of the
    // parameter.
    if (std::isfinite(raw))
      value = raw;
  }
  return state;
}

bool IPluginBase::HoldsParameterBlock(const ByteChunk& chunk, int startPos) const
{
  if (!chunk.Holds(startPos, NParams() * int(sizeof(double))))
    return false;
  for (int i = 0; i < NParams(); ++i)
  {
    double value = 0.0;
    chunk.Get(&value, startPos + i * int(sizeof(double)));
    const IParam& param = *GetParam(i);
    // One value outside its parameter's min and max rejects the whole block.
    if (!std::isfinite(value) || value < param.GetMin() || value > param.GetMax())
      return false;
  }
  return true;
}

PresetSlot* IPluginBase::GetPreset(int idx)
{
  return idx >= 0 && idx < NPresets() ? &mPresets[size_t(idx)] : nullptr;
}

const PresetSlot* IPluginBase::GetPreset(int idx) const
{
  return idx >= 0 && idx < NPresets() ? &mPresets[size_t(idx)] : nullptr;
}

bool IPluginBase::MakeDefaultPreset(const char* name)
{
  for (auto& slot : mPresets)
  {
    // Only the first uninitialised slot is filled; when every slot is taken it returns false.
    if (!slot.initialized)
    {
      slot.initialized = true;
      slot.SetName(name);
      slot.chunk.Clear();
      WriteStateChunk(slot.chunk);
      return true;
    }
  }
  return false;
}

void IPluginBase::StoreCurrentPreset(const char* name)
{
  // An index outside the slots gives null here, and nothing is stored.
  PresetSlot* slot = GetPreset(mCurrentPresetIdx);
  if (!slot)
    return;
  if (name && *name)
    slot->SetName(name);
  slot->initialized = true;
  // Clearing first leaves the slot with one state block instead of a new one appended after the
  // old.
  slot->chunk.Clear();
  WriteStateChunk(slot->chunk);
}

void IPluginBase::FillEmptyPresetSlots()
{
  for (auto& slot : mPresets)
  {
    if (!slot.initialized)
    {
      slot.initialized = true;
      slot.SetName("Empty");
      slot.chunk.Clear();
      WriteStateChunk(slot.chunk);
    }
  }
}

} // namespace iplug
