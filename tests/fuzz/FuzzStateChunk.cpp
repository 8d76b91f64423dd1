#include "FuzzEnvironment.h"
#include "FuzzLoadCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Any bytes as a saved state, read at the start and after a header: a read
// either restores, giving a position in the chunk, leaving every value in
// its range and running the handler once for each parameter, or refuses,
// giving -1, leaving every value and slot bit for bit and running no
// handler.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using tavrel::fuzz::CountingPlugin;
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<CountingPlugin> plugin(new CountingPlugin);
  iplug::ByteChunk chunk;
  chunk.PutBytes(data, int(size));
  for (const int pos : {0, 8})
  {
    const tavrel::fuzz::Snapshot before(*plugin);
    plugin->changes = 0;
    const int result = plugin->ReadStateChunk(chunk, pos);
    tavrel::fuzz::CheckLoad(result != -1, *plugin, before);
    if (result != -1 && (result <= pos || result > chunk.Size() || plugin->changes != plugin->NParams()))
      std::abort();
  }
  iplug::ByteChunk written;
  plugin->WriteStateChunk(written);
  return 0;
}
