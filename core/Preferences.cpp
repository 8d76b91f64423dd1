#include "core/TavrelT510.h"
#include "iplug/SettingsFolder.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace tavrel {

using nlohmann::json;

namespace {

std::string PreferencesPath()
{
  return iplug::GetSettingsFolder(kPluginName) + "/preferences.json";
}

} // namespace

int TavrelT510::ReadPreferences()
{
  iplug::CreateFolderIfMissing(iplug::GetSettingsFolder(kPluginName));

  std::ifstream file(PreferencesPath());
  int mode = 0;
  try
  {
    json doc = json::parse(file);
    mode = doc["dark"].get<int>();
  }
  catch (const json::exception&)
  {
    mode = 0;
  }
  return mode;
}

void TavrelT510::WritePreferences(int dark)
{
  std::lock_guard<std::mutex> lock(settingsMutex);
  const json doc = {{"dark", dark}};
  std::ofstream file(PreferencesPath(), std::ios::out | std::ios::trunc);
  if (file)
    file << doc.dump();
}

} // namespace tavrel
