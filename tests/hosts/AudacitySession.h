#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hosttest {

inline const std::filesystem::path kAudacity = "/usr/bin/audacity";
// Debian's scripting module; Audacity knows a module by this exact path.
inline const std::filesystem::path kScriptPipeModule = "/usr/lib/audacity/modules/mod-script-pipe.so";
inline const std::filesystem::path kUnshare = "/usr/bin/unshare";

// Long enough for a loaded machine, where a core may stall for over a
// minute (Audacity's project window once showed 81 s after its start);
// nothing here measures speed.
inline constexpr std::chrono::seconds kAudacityPatience{300};

// Debian's Audacity 3.2 in a work folder of its own: fresh home (Home()), XDG
// and temporary folders, and for its scripting pipe (mod-script-pipe) a user
// namespace whose user id names pipes of its own, so that neither a user's
// Audacity nor another run shares them. What Audacity prints goes to one
// log, until Audacity sends its own output to /dev/null once it has started.
class AudacitySession
{
public:
  // Whether Audacity, its scripting module and unshare are installed.
  static bool Installed();

  // Empties `work` and prepares it. `pluginEnvironment` tells Audacity
  // where, besides the folders it searches by itself, to look for VST
  // effects (VST_PATH).
  AudacitySession(std::filesystem::path work, std::map<std::string, std::string> pluginEnvironment);
  // Ends an Audacity still running (Stop) and removes its pipes.
  ~AudacitySession();
  AudacitySession(const AudacitySession&) = delete;
  AudacitySession& operator=(const AudacitySession&) = delete;

  // Starts Audacity with fresh preferences (the plug-in registry stays from
  // earlier starts), with or without its scripting pipe. With the pipe,
  // returns once it is connected.
  void Start(bool scripting);
  pid_t Pid() const { return mPid; }
  // Whether Audacity still runs; it is reaped once it has ended.
  bool Running();
  // Waits for Audacity to end; its wait status, or nothing when it is still
  // running after kAudacityPatience.
  std::optional<int> WaitForExit();
  // Kills every process of this session still running, Audacity's helpers
  // and checking processes too, and returns once none is left, so that the
  // next start meets none of them; false when one outlives
  // kAudacityPatience.
  bool Stop();

  // One scripting command, and its answer up to and including the line
  // "BatchCommand finished: ..." (Send and Answer apart, for a command whose
  // answer is read later).
  std::string Command(const std::string& command);
  void Send(const std::string& command);
  std::string Answer();

  // Processes this session's Audacity started, itself included, that are
  // still running (zombies do not count).
  std::vector<pid_t> Processes() const;
  // Processes whose program is `path`, among Processes().
  std::vector<pid_t> ProcessesRunning(const std::filesystem::path& path) const;

  std::string PluginRegistry() const;
  const std::filesystem::path& Work() const { return mWork; }
  // The HOME Audacity runs with.
  std::filesystem::path Home() const { return mWork / "home"; }
  // The XDG_DATA_HOME it runs with, where plug-ins keep their files.
  std::filesystem::path DataHome() const { return mWork / "data"; }
  const std::filesystem::path& Log() const { return mLog; }

private:
  std::filesystem::path PipePath(const char* direction) const;
  void WritePreferences(bool scripting) const;
  void ConnectPipe();
  void ClosePipe();

  const std::filesystem::path mWork;
  const std::map<std::string, std::string> mPluginEnvironment;
  const std::filesystem::path mConfig;
  const std::filesystem::path mLog;
  // The user id Audacity runs under, and with it the names of its pipes.
  const unsigned mUserId;
  // Marks every process this session starts, through their environment.
  const std::string mMarker;
  pid_t mPid = -1;
  std::optional<int> mWaitStatus;
  int mToAudacity = -1;
  int mFromAudacity = -1;
  std::string mPending;
};

} // namespace hosttest
