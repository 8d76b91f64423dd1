#pragma once
// States of 20 MB, built in place so that nothing but the chunk holds their
// bytes: for measuring what reading such a state costs.
#include "core/TavrelT510.h"

#include <cstring>
#include <string>
#include <vector>

namespace tavrel::test {

constexpr size_t kMegabyte = 1024 * 1024;

inline std::vector<double> ParameterValues(const TavrelT510& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < plugin.NParams(); ++i)
    values.push_back(plugin.GetParam(i)->Value());
  return values;
}

// A state block whose text is `head`, `count` times `unit`, then `tail`.
inline iplug::ByteChunk RepeatingStateBlock(const std::string& head, const std::string& unit, size_t count,
                                            const std::string& tail)
{
  const size_t n = head.size() + unit.size() * count + tail.size();
  iplug::ByteChunk chunk;
  chunk.Resize(int(4 + n));
  uint8_t* p = chunk.GetData();
  for (int i = 0; i < 4; ++i)
    *p++ = uint8_t(n >> (8 * i));
  p = static_cast<uint8_t*>(std::memcpy(p, head.data(), head.size())) + head.size();
  for (size_t i = 0; i < count; ++i)
    p = static_cast<uint8_t*>(std::memcpy(p, unit.data(), unit.size())) + unit.size();
  std::memcpy(p, tail.data(), tail.size());
  return chunk;
}

// "params" opens 10 million arrays and closes them again.
inline iplug::ByteChunk DeeplyNestedState()
{
  constexpr size_t kDepth = 10'000'000;
  return RepeatingStateBlock(R"({"params":)", "[", kDepth, std::string(kDepth, ']') + "}");
}

// A saved state with values of its own and one more member, "extra":
// `opening`, `count` times `unit`, `closing`. The values it holds go to
// `held`.
inline iplug::ByteChunk SavedStateWithExtra(const std::string& opening, const std::string& unit, size_t count,
                                            const std::string& closing, std::vector<double>& held)
{
  TavrelT510 writer{iplug::InstanceInfo{}};
  writer.GetParam(kParamThreshold)->Set(-24.5);
  writer.GetParam(kParamRatio)->Set(4.0);
  writer.GetParam(kParamDryWet)->Set(80.0);
  held = ParameterValues(writer);
  iplug::ByteChunk saved;
  writer.WriteStateChunk(saved);
  // The document without its closing brace.
  const std::string members(reinterpret_cast<const char*>(saved.GetData()) + 4, size_t(saved.Size() - 5));
  return RepeatingStateBlock(members + R"(,"extra":)" + opening, unit, count, closing + "}");
}

inline iplug::ByteChunk StateWithFlatArray(std::vector<double>& held)
{
  return SavedStateWithExtra("[", "0,", 10 * kMegabyte, "0]", held);
}

inline iplug::ByteChunk StateWithLongString(std::vector<double>& held)
{
  return SavedStateWithExtra("\"", "x", 20 * kMegabyte, "\"", held);
}

} // namespace tavrel::test
