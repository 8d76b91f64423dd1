/*
 * Shared helpers for preset and page tests. They provide a plugin subclass that counts handler
 * runs per parameter, the plugin's settings folder path, raw-byte file reading and writing, and a
 * big-endian 32-bit reader.
 */
#pragma once
#include "core/Parameters.h"
#include "core/TavrelT510.h"
#include "iplug/platform/SettingsFolder.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace tavrel::test {

// Counts the parameter-change handler's runs per parameter.
class CountingPlugin : public TavrelT510
{
public:
  CountingPlugin()
    : TavrelT510(iplug::InstanceInfo{})
  {
  }

  void HandleParameterChange(int paramIdx, iplug::ChangeSource source, int sampleOffset) override
  {
    // Counted before forwarding, so a run counts even when the base handler goes on to change
    // other parameters. paramIdx must lie in 0 to kParamCount − 1.
    ++changeCounts[size_t(paramIdx)];
    TavrelT510::HandleParameterChange(paramIdx, source, sampleOffset);
  }

  std::array<int, kParamCount> changeCounts{};
};

inline std::string SettingsFolder()
{
  return iplug::GetSettingsFolder(kPluginName);
}

inline std::string ReadBytes(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  // trunc makes a shorter write replace a longer file completely.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline uint32_t BE32At(const std::string& bytes, size_t pos)
{
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value = value << 8 | uint8_t(bytes[pos + i]);
  return value;
}

} // namespace tavrel::test
