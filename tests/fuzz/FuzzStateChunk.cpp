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

// Fewer than four bytes at `pos`, or a length word followed, after JSON
// blanks, by '{': a chunk the reader must either read whole or refuse.
bool IsShortOrStartsAsDocument(const iplug::ByteChunk& chunk, int pos)
{
  if (!chunk.Holds(pos, 4))
    return true;
  for (int i = pos + 4; chunk.Holds(i, 1); ++i)
  {
    const uint8_t byte = chunk.GetData()[i];
    if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n')
      return byte == '{';
  }
  return false;
}

} // namespace

// Any bytes as a saved state, read at the start and after a header. A read
// that refuses a chunk which starts as a document, or is too short to start
// at all, must leave every value bit for bit and run no handler.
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
    if (result == -1 && IsShortOrStartsAsDocument(chunk, pos))
    {
      const std::vector<double> after = Values(*plugin);
      if (plugin->changes != 0 || std::memcmp(before.data(), after.data(), before.size() * sizeof(double)) != 0)
        std::abort();
    }
  }
  iplug::ByteChunk written;
  plugin->WriteStateChunk(written);
  return 0;
}
