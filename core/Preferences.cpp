#include "core/TavrelT510.h"
#include "iplug/platform/FileWriteByRename.h"
#include "iplug/platform/RegularFileRead.h"
#include "iplug/platform/SettingsFolder.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

namespace tavrel {

using nlohmann::json;

namespace {

// The file this plug-in writes is at most 20 bytes ({"dark":-2147483648}).
// 4 KiB is ample for one laid out by hand or holding a few other keys; a
// larger file is not read at all, so a stray huge file cannot hold up
// instance creation.
constexpr size_t kLargestPreferencesFile = 4096;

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

  // A file that cannot be read counts as empty, which does not parse: mode 0.
  const std::string text = iplug::ReadRegularFile(PreferencesPath(), kLargestPreferencesFile).value_or("");
  int mode = 0;
  try
  {
    json doc = json::parse(text);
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
  const std::string path = PreferencesPath();
  if (!path.empty())
    iplug::WriteFileByRename(path, doc.dump());
}

} // namespace tavrel
