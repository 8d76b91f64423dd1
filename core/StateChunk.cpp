#include "core/TavrelT510.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

// One value that a state document gives a parameter.
struct Assignment
{
  int paramIdx;
  double value;
};

bool IsJsonBlank(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// A state of ours is an object: its first byte after the length word, blanks
// aside, is '{'. That holds also when the length word reaches past the end,
// as it does in a file cut short, so such a chunk is never taken for the raw
// layout.
bool StartsAsJsonObject(const iplug::ByteChunk& chunk, int pos)
{
  for (; chunk.Holds(pos, 1); ++pos)
    if (!IsJsonBlank(chunk.GetData()[pos]))
      return chunk.GetData()[pos] == '{';
  return false;
}

// The values a state document sets, in document order, or nothing when the
// text cannot be read as ours: not one JSON value, neither an object nor
// null, "params" neither an array nor absent (null and an empty object are
// as good as an empty array), an entry without a string "name", or a known
// name whose "value" is not a number.
std::optional<std::vector<Assignment>> ReadStateDocument(const TavrelT510& plugin, const std::string& text)
{
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !(doc.is_object() || doc.is_null()))
    return std::nullopt;

  std::vector<Assignment> assignments;
  const auto params = doc.is_object() ? doc.find("params") : doc.end();
  if (params == doc.end() || params->is_null() || (params->is_object() && params->empty()))
    return assignments;
  if (!params->is_array())
    return std::nullopt;

  for (const json& entry : *params)
  {
    const auto name = entry.is_object() ? entry.find("name") : entry.end();
    if (name == entry.end() || !name->is_string())
      return std::nullopt;
    for (int p = 0; p < plugin.NParams(); ++p)
    {
      if (name->get_ref<const std::string&>() != plugin.GetParam(p)->GetName())
        continue;
      const auto value = entry.find("value");
      if (value == entry.end() || !value->is_number())
        return std::nullopt;
      assignments.push_back({p, value->get<double>()});
    }
  }
  return assignments;
}

} // namespace

bool TavrelT510::WriteStateChunk(iplug::ByteChunk& chunk)
{
  json params = json::array();
  for (int i = 0; i < NParams(); ++i)
    params.push_back({{"name", GetParam(i)->GetName()}, {"value", GetParam(i)->Value()}});

  const json doc = {{"params", std::move(params)}, {"version", kVersionText}};
  const std::string text = doc.dump();
  PutInt32LE(chunk, int32_t(text.size()));
  chunk.PutBytes(text.data(), int(text.size()));
  return true;
}

// A state document is applied whole or not at all. A chunk that starts as
// one but cannot be read, and one too short for its length word, change
// nothing and give -1, so that every caller reports the failure; only a
// chunk that does not start as a document goes to the framework's raw
// layout.
int TavrelT510::ReadStateChunk(const iplug::ByteChunk& chunk, int startPos)
{
  if (!chunk.Holds(startPos, 4))
    return -1;

  const int32_t n = GetInt32LE(chunk.GetData() + startPos);
  const int64_t end = int64_t(startPos) + 4 + n;
  // An end past the largest position cannot frame anything we wrote.
  const int result = end <= std::numeric_limits<int32_t>::max() ? int(end) : -1;
  std::string text;
  if (n > 0 && chunk.Holds(startPos + 4, n))
  {
    const char* doc = reinterpret_cast<const char*>(chunk.GetData()) + startPos + 4;
    text.assign(doc, strnlen(doc, size_t(n)));
  }

  const std::optional<std::vector<Assignment>> assignments = ReadStateDocument(*this, text);
  if (!assignments)
  {
    if (StartsAsJsonObject(chunk, startPos + 4))
      return -1;
    ReadParameterBlock(chunk, startPos);
    return result;
  }
  for (const Assignment& a : *assignments)
    GetParam(a.paramIdx)->Set(a.value);
  OnParamReset(iplug::kPresetRecall);
  return result;
}

} // namespace tavrel
