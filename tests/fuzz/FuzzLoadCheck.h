#pragma once
// What any load of outside bytes must leave behind: an answer that is the
// truth about what it did.
#include "core/TavrelT510.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavrel::fuzz {

// The plug-in, counting the parameter-change handler's runs.
class CountingPlugin : public TavrelT510
{
public:
  CountingPlugin() : TavrelT510(iplug::InstanceInfo{}) {}
  void HandleParameterChange(int idx, iplug::ChangeSource source, int offset) override
  {
    ++changes;
    TavrelT510::HandleParameterChange(idx, source, offset);
  }
  int changes = 0;
};

// Everything a load may change, byte for byte.
struct Snapshot
{
  explicit Snapshot(const TavrelT510& plugin)
  {
    for (int i = 0; i < plugin.NParams(); ++i)
    {
      const double value = plugin.GetParam(i)->Value();
      const auto* bits = reinterpret_cast<const uint8_t*>(&value);
      values.insert(values.end(), bits, bits + sizeof value);
    }
    for (int i = 0; i < plugin.NPresets(); ++i)
    {
      const iplug::PresetSlot& slot = *plugin.GetPreset(i);
      slots.push_back(slot.initialized ? 1 : 0);
      slots.insert(slots.end(), slot.name, slot.name + std::strlen(slot.name) + 1);
      slots.insert(slots.end(), slot.chunk.GetData(), slot.chunk.GetData() + slot.chunk.Size());
    }
  }
  bool operator==(const Snapshot&) const = default;

  std::vector<uint8_t> values; // every value's bits
  std::vector<uint8_t> slots;  // every preset slot's flag, name and state
};

inline bool AllInRange(const TavrelT510& plugin)
{
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    const iplug::IParam& param = *plugin.GetParam(i);
    if (!(param.Value() >= param.GetMin() && param.Value() <= param.GetMax()))
      return false;
  }
  return true;
}

// A load that answers success has applied what it read: every value lies in
// its range, and values it changed came with the handler's run for every
// parameter (a bank whose current program is empty changes the slots
// alone). One that answers failure has changed nothing, bit for bit, and
// run no handler. Anything else aborts. `before` is taken before the load,
// with the handler count at 0.
inline void CheckLoad(bool answeredSuccess, const CountingPlugin& plugin, const Snapshot& before)
{
  const Snapshot after(plugin);
  const bool applied =
    AllInRange(plugin) && (plugin.changes >= plugin.NParams() || after.values == before.values);
  const bool unchanged = plugin.changes == 0 && after == before;
  if (answeredSuccess ? !applied : !unchanged)
    std::abort();
}

} // namespace tavrel::fuzz
