#pragma once
#include "iplug/ByteChunk.h"
#include "iplug/ChangeSource.h"
#include "iplug/Config.h"
#include "iplug/IParam.h"
#include "iplug/PresetSlot.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug {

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
  // little-endian double per parameter.
  virtual bool WriteStateChunk(ByteChunk& chunk);
  virtual int ReadStateChunk(const ByteChunk& chunk, int startPos);

  // Raw layout reader; sets what it finds, then runs the reset-all with
  // kPresetRecall. Returns the end position, or -1 when a value was missing.
  int ReadParameterBlock(const ByteChunk& chunk, int startPos);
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
