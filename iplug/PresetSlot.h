#pragma once
#include "iplug/ByteChunk.h"

#include <cstring>
#include <string>

namespace iplug {

constexpr int kPresetNameLength = 256; // at most 255 name bytes and a zero

// One preset: whether it holds a state, its name and one state block.
struct PresetSlot
{
  bool initialized = false;
  char name[kPresetNameLength] = {};
  ByteChunk chunk;

  void SetName(const std::string& text)
  {
    const size_t n = text.size() < size_t(kPresetNameLength - 1) ? text.size() : size_t(kPresetNameLength - 1);
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
  }
};

} // namespace iplug
