#include "core/StateChunk.h"

#include "core/PluginConfig.h"
#include "core/StateDocument.h"
#include "core/TavrelT510.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavrel {

using nlohmann::json;

namespace {

void PutInt32LE(iplug::ByteChunk& chunk, int32_t value)
{
  const auto u = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  chunk.PutBytes(bytes, 4);
}

int32_t GetInt32LE(const uint8_t* p)
{
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The document bytes after the length word, cut before the first zero byte;
// empty when the length word frames nothing inside the chunk.
std::string_view DocumentText(const iplug::ByteChunk& chunk, int startPos, int32_t n)
{
  if (n <= 0 || !chunk.Holds(startPos + 4, n))
    return {};
  const char* text = reinterpret_cast<const char*>(chunk.GetData()) + startPos + 4;
  return {text, strnlen(text, size_t(n))};
}

} // namespace

bool WriteStateBlock(const iplug::IPluginBase& plugin, iplug::ByteChunk& chunk)
{
  json params = json::array();
  for (int i = 0; i < plugin.NParams(); ++i)
    params.push_back({{"name", plugin.GetParam(i)->GetName()}, {"value", plugin.GetParam(i)->Value()}});

  const json doc = {{"params", std::move(params)}, {"version", kVersionText}};
  const std::string text = doc.dump();
  PutInt32LE(chunk, int32_t(text.size()));
  chunk.PutBytes(text.data(), int(text.size()));
  return true;
}

// The bytes decide how a chunk is read. A state document is taken whole.
// Only a chunk whose text is no JSON at all may be the framework's raw
// layout, and only when the layout holds a value in range for every
// parameter. Anything else is refused, so that every caller reports the
// failure.
//
// No text this plug-in writes passes for the raw layout, even with a byte
// of it damaged: the text is ASCII, and a double whose top byte is an ASCII
// character other than zero is positive. The threshold's and the target
// GR's ranges end at 0, and the top bytes of their values are the text's
// bytes 3 and 51; both would have to be damaged. Any JSON text that could
// pass, with bytes outside ASCII there inside its strings, is never taken
// for the layout at all.
std::optional<iplug::StateValues> ReadStateBlock(const iplug::IPluginBase& plugin, const iplug::ByteChunk& chunk,
                                                 int startPos)
{
  if (!chunk.Holds(startPos, 4))
    return std::nullopt;

  const int32_t n = GetInt32LE(chunk.GetData() + startPos);
  StateDocument document = ReadStateDocument(DocumentText(chunk, startPos, n), plugin);
  // The text lies inside the chunk, so its end is a position in it.
  if (document.kind == StateDocument::Kind::State)
    return iplug::StateValues{std::move(document.values), startPos + 4 + n};
  if (document.kind == StateDocument::Kind::NotJson && plugin.HoldsParameterBlock(chunk, startPos))
    return plugin.ReadParameterBlock(chunk, startPos);
  return std::nullopt;
}

bool TavrelT510::WriteStateChunk(iplug::ByteChunk& chunk) { return WriteStateBlock(*this, chunk); }

std::optional<iplug::StateValues> TavrelT510::ReadStateValues(const iplug::ByteChunk& chunk, int startPos) const
{
  return ReadStateBlock(*this, chunk, startPos);
}

} // namespace tavrel
