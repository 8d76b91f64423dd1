#pragma once
#include "iplug/ByteChunk.h"
#include "iplug/ChangeSource.h"
#include "iplug/Config.h"
#include "iplug/IParam.h"
#include "iplug/PresetSlot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace iplug {

// A saved state read from a chunk and not yet applied.
struct StateValues
{
  // One entry per parameter, by index: the value the state gives it, as
  // written (stepped and clamped only when applied); none where the state
  // gives none, and the parameter keeps its value.
  std::vector<std::optional<double>> values;
  // The position in the chunk right after the state.
  int endPos = -1;
};

// The parameter and preset store, and the state hooks that every format
// adapter serialises through.
class IPluginBase
{
public:
  explicit IPluginBase(const Config& config);
  virtual ~IPluginBase() = default;
  IPluginBase(const IPluginBase&) = delete;
  IPluginBase& operator=(const IPluginBase&) = delete;

  const Config& GetConfig() const { return mConfig; }
  const char* GetPluginName() const { return mConfig.pluginName; }
  const char* GetMfrName() const { return mConfig.mfrName; }
  uint32_t GetUniqueID() const { return mConfig.uniqueID; }
  uint32_t GetMfrID() const { return mConfig.mfrID; }
  int GetPluginVersion() const { return mConfig.vendorVersion; }
  std::string GetPluginVersionText() const;

  int NParams() const { return int(mParams.size()); }
  IParam* GetParam(int idx) { return mParams[size_t(idx)].get(); }
  const IParam* GetParam(int idx) const { return mParams[size_t(idx)].get(); }

  // Every parameter back to its default; informs nobody.
  void DefaultParamValues();

  // Runs both parameter-change hooks for every parameter, in index order.
  void OnParamReset(ChangeSource source);

  virtual void HandleParameterChange(int paramIdx, ChangeSource source, int sampleOffset);
  virtual void HandleUiParameterChange(int paramIdx, ChangeSource source);

  // State hooks. The defaults are the framework's raw layout: one
  // little-endian double per parameter. The reader changes nothing: it
  // gives what the state at startPos would set, or nothing when it refuses
  // the state, so that a caller can check all it needs before it applies.
  virtual bool WriteStateChunk(ByteChunk& chunk);
  virtual std::optional<StateValues> ReadStateValues(const ByteChunk& chunk, int startPos) const;

  // Sets the values a read gave, then runs the reset-all with kPresetRecall.
  void ApplyState(const StateValues& state);
  // Reads the state at startPos and applies it: the position after it, or
  // -1 with nothing changed when the reader refuses it.
  int ReadStateChunk(const ByteChunk& chunk, int startPos);

  // Raw layout reader: a value for every parameter, none where the double
  // is not a finite number, so that the parameter keeps its value; nothing
  // when the layout breaks off before its last value.
  std::optional<StateValues> ReadParameterBlock(const ByteChunk& chunk, int startPos) const;
  // True when the raw layout at startPos holds a value for every parameter,
  // each a finite number within its parameter's range, as the layout's
  // writer, which writes stored values, always leaves it.
  bool HoldsParameterBlock(const ByteChunk& chunk, int startPos) const;

  // Presets.
  int NPresets() const { return int(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  void SetCurrentPresetIdx(int idx) { mCurrentPresetIdx = idx; }
  PresetSlot* GetPreset(int idx);
  const PresetSlot* GetPreset(int idx) const;
  // Fills the first empty slot with the current state under that name.
  bool MakeDefaultPreset(const char* name);
  // Replaces the current slot's state with the current values; renames it
  // when a non-empty name is given.
  void StoreCurrentPreset(const char* name = nullptr);
  // Gives every empty slot the current state under the name "Empty".
  void FillEmptyPresetSlots();

private:
  Config mConfig;
  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<PresetSlot> mPresets;
  int mCurrentPresetIdx = 0;
};

} // namespace iplug
