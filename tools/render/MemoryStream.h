#pragma once
#include <travesty/bstream.h>

#include <cstdint>
#include <vector>

namespace render {

// A growable byte stream in memory, handed to a plug-in as IBStream.
struct MemoryStream
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_bstream stream;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;
  std::vector<uint8_t> bytes;
  int64_t position = 0;

  MemoryStream();
  static bool Implements(const v3_tuid iid);
  v3_bstream** Interface() { return reinterpret_cast<v3_bstream**>(this); }
};

} // namespace render
