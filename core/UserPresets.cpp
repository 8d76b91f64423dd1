#include "core/TavrelT510.h"
#include "iplug/platform/FolderListing.h"
#include "iplug/platform/SettingsFolder.h"
#include "iplug/Utf8.h"

#include <string_view>

namespace tavrel {

namespace {

constexpr std::string_view kPresetExtension = ".fxp";

// A preset name comes from the page and becomes part of a path; it must name
// a file directly inside the settings folder and nothing else.
bool IsPlainFileName(const std::string& name)
{
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos && name != "." && name != "..";
}

std::string PresetPath(const std::string& name)
{
  return iplug::SettingsFilePath(iplug::GetSettingsFolder(kPluginName), name + std::string(kPresetExtension));
}

} // namespace

void TavrelT510::ScanUserPresets()
{
  const std::string folder = iplug::GetSettingsFolder(kPluginName);
  iplug::CreateFolderIfMissing(folder);
  userPresetNames.clear();

  // The page shows names and sends the chosen one back as UTF-8. A name that
  // is not UTF-8 could only be shown with stand-in characters, which name no
  // file, so it is not listed.
  for (const std::string& entry : iplug::ListFolder(folder))
  {
    const std::string_view name = entry;
    if (name.ends_with(kPresetExtension) && iplug::IsValidUtf8(name))
      userPresetNames.emplace_back(name.substr(0, name.size() - kPresetExtension.size()));
  }
}

void TavrelT510::SaveUserPreset(const std::string& name)
{
  if (IsPlainFileName(name))
  {
    const std::string path = PresetPath(name);
    std::lock_guard<std::mutex> lock(settingsMutex);
    WriteProgramFile(path);
  }
  ScanUserPresets();
}

void TavrelT510::LoadUserPreset(const std::string& name)
{
  if (IsPlainFileName(name))
    ReadProgramFile(PresetPath(name));
}

} // namespace tavrel
