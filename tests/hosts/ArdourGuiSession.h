#pragma once
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hosttest {

inline const std::filesystem::path kArdourGui = "/usr/bin/ardour";

// Ardour 7's GUI in a work folder of its own, on the X display named by
// $DISPLAY: fresh XDG folders and home, the dummy audio backend started
// without asking, and a session made by ardour7-lua that opens with the
// plug-in's window shown. Ardour runs in a session of processes of its own,
// which the destructor ends whatever state Ardour is in.
class ArdourGuiSession
{
public:
  // Whether Ardour's GUI, ardour7-lua and `scanner` are installed.
  static bool Installed(const std::filesystem::path& scanner);

  // Empties `work` and prepares it. `pluginEnvironment` tells Ardour where
  // and as what to find the plug-in.
  ArdourGuiSession(std::filesystem::path work, std::map<std::string, std::string> pluginEnvironment);
  ~ArdourGuiSession();
  ArdourGuiSession(const ArdourGuiSession&) = delete;
  ArdourGuiSession& operator=(const ArdourGuiSession&) = delete;

  // Ardour's scanner caches what it finds in `plugin`; Ardour loads only
  // cached plug-ins.
  void Scan(const std::filesystem::path& scanner, const std::filesystem::path& plugin) const;
  // Makes the session with the plug-in in `pluginType` (VST3, LXVST) on a
  // track, its window to be shown when Ardour opens the session; false
  // when ardour7-lua could not.
  bool MakeSession(const std::string& pluginType);
  void Start();
  // Whether Ardour still runs; it is reaped once it has ended.
  bool Running();

  // The saved session, and the window state Ardour saves beside it.
  std::filesystem::path SessionFile() const { return mSession / "typing.ardour"; }
  std::filesystem::path InstantFile() const { return mSession / "instant.xml"; }
  // Where the plug-in keeps its presets (XDG_DATA_HOME/TavrelT510).
  std::filesystem::path PresetFolder() const { return mWork / "data" / "TavrelT510"; }
  const std::filesystem::path& Work() const { return mWork; }
  const std::filesystem::path& Log() const { return mLog; }

private:
  void WriteConfig() const;
  std::vector<pid_t> Processes() const;

  const std::filesystem::path mWork;
  const std::filesystem::path mSession;
  const std::filesystem::path mLog;
  std::map<std::string, std::string> mEnvironment;
  pid_t mPid = -1;
  bool mReaped = false;
};

} // namespace hosttest
