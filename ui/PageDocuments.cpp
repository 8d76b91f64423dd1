#include "ui/PageDocuments.h"

#include "core/TavrelT510.h"
#include "ui/PageTags.h"

#include <nlohmann/json.hpp>

namespace tavrel {

using nlohmann::json;

namespace {

constexpr const char* kCopyright = "Copyright 2026 Tavrel";

// Preset names and the host's track name are outside bytes that need not be
// UTF-8; such bytes are written as U+FFFD so the document is always sent.
std::string Compact(const json& doc)
{
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string PluginInfoDocument(const TavrelT510& plugin)
{
  json factoryPresets = json::array();
  for (int i = 0; i < plugin.NPresets(); ++i)
    factoryPresets.push_back(plugin.GetPreset(i)->name);

  const iplug::Config& config = plugin.GetConfig();
  return Compact({
    {"buildDate", __DATE__},
    {"copyright", kCopyright},
    {"dark", plugin.darkMode},
    {"factoryPresets", factoryPresets},
    {"height", config.plugHeight},
    {"manufacturer", plugin.GetMfrName()},
    {"name", plugin.GetPluginName()},
    {"trackname", plugin.GetTrackName()},
    {"version", plugin.GetPluginVersionText()},
    {"width", config.plugWidth},
  });
}

void SendUserPresetList(TavrelT510& plugin)
{
  const std::string list = Compact(plugin.userPresetNames);
  plugin.SendArbitraryMessageToPage(kMsgTagUserPresetList, int(list.size()), list.data());
}

} // namespace tavrel
