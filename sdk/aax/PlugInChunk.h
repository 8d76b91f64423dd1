#pragma once
#include <cstdint>

namespace aaxlite {

// The record in which a host hands state to a plug-in and takes it back:
// this header, then `size` bytes of data. The host allocates the record
// with room for the data after the header.
struct PlugInChunk
{
  int32_t size = 0;
  int32_t version = 0;
  uint32_t manufacturerId = 0;
  uint32_t productId = 0;
  uint32_t plugInId = 0;
  uint32_t chunkId = 0;
  char name[32] = {};
};

inline uint8_t* ChunkData(PlugInChunk& chunk)
{
  return reinterpret_cast<uint8_t*>(&chunk + 1);
}

inline const uint8_t* ChunkData(const PlugInChunk& chunk)
{
  return reinterpret_cast<const uint8_t*>(&chunk + 1);
}

} // namespace aaxlite
