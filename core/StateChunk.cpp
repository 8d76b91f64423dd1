#include "core/TavrelT510.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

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

// The JSON path of the state reader. Returns false when the document cannot
// be read as ours; values stored before the faulty entry keep their values.
static bool ApplyStateDocument(TavrelT510& plugin, const std::string& text)
{
  try
  {
    json doc = json::parse(text);
    json& params = doc["params"];
    const size_t nEntries = params.size();
    for (size_t e = 0; e < nEntries; ++e)
    {
      const json& entry = params[e];
      const json& nameValue = entry.is_null() ? json() : entry.at("name");
      if (!nameValue.is_string())
        return false;
      const auto& name = nameValue.get_ref<const std::string&>();
      for (int p = 0; p < plugin.NParams(); ++p)
      {
        if (name != plugin.GetParam(p)->GetName())
          continue;
        const json& value = entry.at("value");
        if (!value.is_number())
          return false;
        plugin.GetParam(p)->Set(value.get<double>());
      }
    }
    for (int i = 0; i < plugin.NParams(); ++i)
    {
      plugin.HandleParameterChange(i, iplug::kPresetRecall, -1);
      plugin.HandleUiParameterChange(i, iplug::kPresetRecall);
    }
    return true;
  }
  catch (const json::exception&)
  {
    return false;
  }
}

int TavrelT510::ReadStateChunk(const iplug::ByteChunk& chunk, int startPos)
{
  int result = -1;
  std::string text;
  if (chunk.Holds(startPos, 4))
  {
    const int32_t n = GetInt32LE(chunk.GetData() + startPos);
    const int64_t end = int64_t(startPos) + 4 + n;
    // An end past the largest position cannot frame anything we wrote.
    result = end <= std::numeric_limits<int32_t>::max() ? int(end) : -1;
    if (n > 0 && chunk.Holds(startPos + 4, n))
    {
      const char* doc = reinterpret_cast<const char*>(chunk.GetData()) + startPos + 4;
      text.assign(doc, strnlen(doc, size_t(n)));
    }
  }

  if (!ApplyStateDocument(*this, text))
    ReadParameterBlock(chunk, startPos);
  return result;
}

} // namespace tavrel
