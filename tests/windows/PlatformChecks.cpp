// The plug-in's Windows services, driven in process on a headless instance:
// the settings folder under the shell's local app data, the preferences file
// and user presets through the UTF-8 path conversion, saves that replace a
// file whole or not at all, the real Win32 folder listing, and the creation
// lock.
#include "Checks.h"
#include "WinFiles.h"
#include "core/CreationLock.h"
#include "core/TavrelT510.h"
#include "iplug/platform/FolderListing.h"
#include "iplug/platform/SettingsFolder.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace tavrel::wintest {

namespace {

// Index of the threshold parameter, which is set and read back through the plug-in's parameter
// calls.
constexpr int kThreshold = 0;

// Each call builds a fresh instance that is destroyed when the pointer goes, so a second call
// reads what the first left on disk.
std::unique_ptr<TavrelT510> MakePlugin() { return std::unique_ptr<TavrelT510>(CreatePluginInstance(iplug::InstanceInfo{})); }

std::string Utf8(const std::wstring& wide)
{
  // The first call only measures the UTF-8 length; the second fills a string of exactly that size.
  // An empty input gives an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// Folder listings come in no promised order, so names are sorted before they are compared.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
  std::sort(names.begin(), names.end());
  return names;
}

void CheckSettingsFolder(CheckLog& log)
{
  // Starting with no folder lets the next checks show that construction itself creates it.
  RemoveFolder(SettingsFolderPath());
  log.Expect(iplug::GetSettingsFolder("TavrelT510") == Utf8(LocalAppDataFolder()) + "\\TavrelT510",
             "settings folder is the local app data folder, a backslash and TavrelT510");
  const auto plugin = MakePlugin();
  log.Expect(IsFolder(SettingsFolderPath()), "construction creates the folder");
  log.Expect(!IsFile(SettingsFolderPath() + L"\\preferences.json") && plugin->darkMode == 0,
             "no preferences file yet, UI mode 0");

  plugin->WritePreferences(2);
  const std::vector<uint8_t> expected = {0x7B, 0x22, 0x64, 0x61, 0x72, 0x6B, 0x22, 0x3A, 0x32, 0x7D};
  log.Expect(ReadBytes(SettingsFolderPath() + L"\\preferences.json") == expected, "preferences file holds {\"dark\":2}");
  log.Expect(MakePlugin()->darkMode == 2, "the next instance reads UI mode 2");
}

void CheckUserPresets(CheckLog& log)
{
  RemoveFolder(SettingsFolderPath());
  const auto plugin = MakePlugin();
  const std::wstring folder = SettingsFolderPath();

  plugin->SaveUserPreset("Warm");
  const std::vector<uint8_t> file = ReadBytes(folder + L"\\Warm.fxp");
  log.Expect(file.size() > 72 && file[0] == 'C' && file[3] == 'K', "saving Warm writes the program file Warm.fxp");
  log.Expect(plugin->userPresetNames == std::vector<std::string>{"Warm"}, "the rescan lists Warm");

  // Names come back as UTF-8, the form in which the program-file calls read
  // paths, so a listed name loads its own file: an accented and a Cyrillic
  // name alike.
  WriteBytes(folder + L"\\caf\u00E9.fxp", file);
  WriteBytes(folder + L"\\\u0416.fxp", file);
  WriteBytes(folder + L"\\notes.txt", {});
  // A directory named like a preset. The expected listing has it as "d", while notes.txt, which
  // lacks the extension, is left out.
  CreateDirectoryW((folder + L"\\d.fxp").c_str(), nullptr);
  plugin->ScanUserPresets();
  // Sorting compares bytes: 'W' comes before lowercase 'c', and the Cyrillic lead byte 0xD0 comes
  // after 'd'.
  log.Expect(Sorted(plugin->userPresetNames) == std::vector<std::string>{"Warm", "caf\xC3\xA9", "d", "\xD0\x96"},
             "listing gives Warm, the accented and the Cyrillic name in UTF-8, and the folder d");
  plugin->SetParameterFromPlugin(kThreshold, 0.5);
  // The Cyrillic file is a byte copy of Warm.fxp, so loading it must move the threshold off 0.5 to
  // the 1.0 that file holds.
  plugin->LoadUserPreset("\xD0\x96");
  log.Expect(plugin->GetParam(kThreshold)->GetNormalized() == 1.0, "the listed Cyrillic name loads its file");
  const auto entries = iplug::ListFolder(iplug::GetSettingsFolder("TavrelT510"));
  log.Expect(std::count(entries.begin(), entries.end(), ".") == 1 && std::count(entries.begin(), entries.end(), "..") == 1,
             "the listing includes . and ..");
  log.Expect(iplug::ListFolder(iplug::GetSettingsFolder("TavrelT510") + "\\") == entries,
             "a folder path ending in a backslash lists the same entries");
  log.Expect(iplug::ListFolder("").empty() && iplug::ListFolder(std::string(261, 'a')).empty(),
             "an empty path or one over 260 characters lists nothing");
  // Removed so that the listings in later checks do not include it.
  RemoveDirectoryW((folder + L"\\d.fxp").c_str());

  // A name that is not UTF-8 is saved with U+FFFD in place of the bad byte,
  // and loads back from the same name.
  plugin->SetParameterFromPlugin(kThreshold, 0.25);
  plugin->SaveUserPreset("bad\xFF");
  log.Expect(IsFile(folder + L"\\bad\uFFFD.fxp"), "a byte that is not UTF-8 becomes U+FFFD in the file name");
  plugin->SetParameterFromPlugin(kThreshold, 1.0);
  plugin->LoadUserPreset("bad\xFF");
  log.Expect(std::abs(plugin->GetParam(kThreshold)->GetNormalized() - 0.25) < 1e-12, "loading that name restores the threshold");
  log.Expect(std::count(plugin->userPresetNames.begin(), plugin->userPresetNames.end(), "bad\xFF") == 0 &&
               std::count(plugin->userPresetNames.begin(), plugin->userPresetNames.end(), "bad\xEF\xBF\xBD") == 1,
             "that name is listed with U+FFFD, the name its file has");
}

// The names in the settings folder other than "." and "..".
std::vector<std::string> FolderFiles()
{
  std::vector<std::string> names;
  for (const std::string& name : iplug::ListFolder(iplug::GetSettingsFolder("TavrelT510")))
    if (name != "." && name != "..")
      names.push_back(name);
  return Sorted(names);
}

void CheckWholeFileSaves(CheckLog& log)
{
  RemoveFolder(SettingsFolderPath());
  const auto plugin = MakePlugin();
  const std::wstring warm = SettingsFolderPath() + L"\\Warm.fxp";
  // Names the same file as warm, in the narrow form the program-file call takes; Windows accepts
  // the forward slash as a separator.
  const std::string warmPath = iplug::GetSettingsFolder("TavrelT510") + "/Warm.fxp";
  plugin->SetParameterFromPlugin(kThreshold, 0.25);
  plugin->SaveUserPreset("Warm");
  plugin->WritePreferences(1);
  const std::vector<uint8_t> saved = ReadBytes(warm);
  const std::vector<std::string> files = FolderFiles();
  // Exactly these two names must be present, so a save leaves no temporary file behind.
  log.Expect(files == std::vector<std::string>{"Warm.fxp", "preferences.json"}, "saves leave no other file in the folder");

  // Another program holds the file open without letting it be replaced.
  plugin->SetParameterFromPlugin(kThreshold, 0.75);
  // Shares read access only, so while this handle is open no one else gets write or delete access
  // to the file.
  const HANDLE holder = CreateFileW(warm.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  log.Expect(!plugin->WriteProgramFile(warmPath), "a save over a file held open fails");
  // Another preset still saves while Warm is held, and its file must appear in the listing below.
  plugin->SaveUserPreset("Fresh");
  CloseHandle(holder);
  log.Expect(ReadBytes(warm) == saved, "the old file stays byte for byte");
  log.Expect(FolderFiles() == std::vector<std::string>{"Fresh.fxp", "Warm.fxp", "preferences.json"},
             "the failed save leaves nothing behind");

  log.Expect(plugin->WriteProgramFile(warmPath) && ReadBytes(warm) != saved, "once released, the file is replaced");

  // A file far larger than any program file is not read.
  const HANDLE huge = CreateFileW(warm.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = 200'000'000;
  SetFilePointerEx(huge, size, nullptr, FILE_BEGIN);
  SetEndOfFile(huge);
  CloseHandle(huge);
  plugin->SetParameterFromPlugin(kThreshold, 0.5);
  plugin->LoadUserPreset("Warm");
  // The threshold still at 0.5 shows the preset was not applied.
  log.Expect(plugin->GetParam(kThreshold)->GetNormalized() == 0.5, "a 200 MB preset is refused");
  // Deleted so the oversized file does not remain in the settings folder.
  DeleteFileW(warm.c_str());
}

void CheckCreationLock(CheckLog& log)
{
  // Starts true, so only a failed try_lock on the other thread can make the check pass.
  bool otherThreadGotIt = true;
  {
    std::lock_guard held(CreationMutex());
    // A second lock on the same thread returns only if the mutex is recursive; otherwise this line
    // would deadlock.
    std::lock_guard again(CreationMutex());
    std::thread other([&] {
      // If the lock is granted it is given back at once, so a finished thread never leaves it
      // held.
      otherThreadGotIt = CreationMutex().try_lock();
      if (otherThreadGotIt)
        CreationMutex().unlock();
    });
    // Joined while both guards are still held, so the other thread tries while the lock is taken.
    other.join();
  }
  log.Expect(!otherThreadGotIt, "the creation lock is recursive and keeps other threads out");
}

} // namespace

void CheckPlatformServices(CheckLog& log)
{
  log.BeginGroup("Windows services");
  CheckSettingsFolder(log);
  CheckUserPresets(log);
  CheckWholeFileSaves(log);
  CheckCreationLock(log);
  // Removes and dispatches the WM_TIMER messages that the instances made here left on this
  // thread's queue, so later timer checks start without them.
  DispatchQueuedTimerMessages();
}

} // namespace tavrel::wintest
