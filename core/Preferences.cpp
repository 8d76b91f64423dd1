#include "core/TavrelT510.h"
#include "iplug/SettingsFolder.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <fstream>

namespace tavrel {

using nlohmann::json;

namespace {

std::string PreferencesPath()
{
  return iplug::SettingsFilePath(iplug::GetSettingsFolder(kPluginName), "preferences.json");
}

// The library's conversion of a floating-point number beyond int is undefined;
// such a mode counts as unreadable, like any other value of the wrong kind.
int UiModeOf(json& doc)
{
  const json& dark = doc["dark"];
  if (dark.is_number_float())
  {
    const double whole = std::trunc(dark.get<double>());
    if (!(whole >= double(INT_MIN) && whole <= double(INT_MAX)))
      return 0;
  }
  return dark.get<int>();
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
    mode = UiModeOf(doc);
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
