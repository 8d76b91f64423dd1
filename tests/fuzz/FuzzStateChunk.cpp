#include "FuzzEnvironment.h"
#include "core/TavrelT510.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Counts the parameter-change handler's runs.
class CountingPlugin : public tavrel::TavrelT510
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

std::vector<double> Values(const tavrel::TavrelT510& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < plugin.NParams(); ++i)
    values.push_back(plugin.GetParam(i)->Value());
  return values;
}

bool AllInRange(const tavrel::TavrelT510& plugin)
{
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    const iplug::IParam& param = *plugin.GetParam(i);
    if (!(param.Value() >= param.GetMin() && param.Value() <= param.GetMax()))
      return false;
  }
  return true;
}

} // namespace

// Any bytes as a saved state, read at the start and after a header: a read
// either restores, giving a position in the chunk, leaving every value in
// its range and running the handler once for each parameter, or refuses,
// giving -1, leaving every value bit for bit and running no handler.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<CountingPlugin> plugin(new CountingPlugin);
  iplug::ByteChunk chunk;
  chunk.PutBytes(data, int(size));
  for (const int pos : {0, 8})
  {
    const std::vector<double> before = Values(*plugin);
    plugin->changes = 0;
    const int result = plugin->ReadStateChunk(chunk, pos);
    const std::vector<double> after = Values(*plugin);
    if (result == -1)
    {
      if (plugin->changes != 0 || std::memcmp(before.data(), after.data(), before.size() * sizeof(double)) != 0)
        std::abort();
    }
    else if (result <= pos || result > chunk.Size() || plugin->changes != plugin->NParams() || !AllInRange(*plugin))
      std::abort();
  }
  iplug::ByteChunk written;
  plugin->WriteStateChunk(written);
  return 0;
}
