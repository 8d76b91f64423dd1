#include "FuzzEnvironment.h"
#include "core/StateDocument.h"
#include "core/TavrelT510.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

using nlohmann::json;
using tavrel::StateDocument;

// The same question answered the plain way: the whole text read into a
// JSON value by the library, then looked at.
StateDocument ReadThroughJsonValue(std::string_view text, const iplug::IPluginBase& plugin)
{
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded())
    return {StateDocument::Kind::NotJson, {}};
  const StateDocument other{StateDocument::Kind::OtherJson, {}};
  if (!doc.is_object() && !doc.is_null())
    return other;

  StateDocument state{StateDocument::Kind::State, std::vector<std::optional<double>>(size_t(plugin.NParams()))};
  const auto params = doc.is_object() ? doc.find("params") : doc.end();
  if (params == doc.end() || params->is_null() || (params->is_object() && params->empty()))
    return state;
  if (!params->is_array())
    return other;
  for (const json& entry : *params)
  {
    const auto name = entry.is_object() ? entry.find("name") : entry.end();
    if (name == entry.end() || !name->is_string())
      return other;
    for (int p = 0; p < plugin.NParams(); ++p)
    {
      if (name->get_ref<const std::string&>() != plugin.GetParam(p)->GetName())
        continue;
      const auto value = entry.find("value");
      if (value == entry.end() || !value->is_number())
        return other;
      state.values[size_t(p)] = value->get<double>();
    }
  }
  return state;
}

bool SameBits(const std::optional<double>& a, const std::optional<double>& b)
{
  return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

} // namespace

// Any text: the state reader, which builds nothing, must come to exactly
// what reading it into a JSON value gives, down to the bits of every value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<tavrel::TavrelT510> plugin(new tavrel::TavrelT510(iplug::InstanceInfo{}));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const StateDocument read = tavrel::ReadStateDocument(text, *plugin);
  const StateDocument expected = ReadThroughJsonValue(text, *plugin);
  if (read.kind != expected.kind || read.values.size() != expected.values.size())
    std::abort();
  for (size_t p = 0; p < read.values.size(); ++p)
    if (!SameBits(read.values[p], expected.values[p]))
      std::abort();
  return 0;
}
