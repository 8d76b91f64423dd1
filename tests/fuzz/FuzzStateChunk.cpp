#include "FuzzEnvironment.h"
#include "core/TavrelT510.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Any bytes as a saved state, read at the start and after a header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(iplug::InstanceInfo{}));
  iplug::ByteChunk chunk;
  chunk.PutBytes(data, int(size));
  plugin->ReadStateChunk(chunk, 0);
  plugin->ReadStateChunk(chunk, 8);
  iplug::ByteChunk written;
  plugin->WriteStateChunk(written);
  return 0;
}
