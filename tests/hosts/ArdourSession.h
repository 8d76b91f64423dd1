#pragma once
#include "WavFile.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hosttest {

inline const std::filesystem::path kArdourLua = "/usr/bin/ardour7-lua";
inline const std::filesystem::path kArdourLibraries = "/usr/lib/ardour7";
// The rate ardour/render-session.lua creates its sessions at.
inline constexpr double kArdourSampleRate = 44100;
// Ardour's dummy backend at any other buffer size than its default of 1024
// corrupts memory in Ardour 7.3's export far more often.
inline constexpr int kArdourBlockSize = 1024;

// "<name>=<value>", how both ardour/render-session.lua and our render tool
// take a parameter setting; the value printed exactly.
std::string Assignment(const std::string& name, double value);

// A work folder of its own for one test program: Ardour 7 runs there with
// fresh XDG folders holding our session script's generator and export
// format, and our render tool renders the same signal there, so the two
// hosts' renders can be compared. Everything the programs print goes to
// one log.
class ArdourSession
{
public:
  // Whether ardour7-lua and `scanner` are there to run.
  static bool Installed(const std::filesystem::path& scanner);

  // The signal every session renders, generated inside Ardour.
  static const render::Audio& Signal();

  // Empties `work` and prepares it. `pluginEnvironment` tells Ardour where
  // and as what to find the plug-in. Ardour runs with an empty home in
  // `work` unless `pluginEnvironment` names one, so that the plug-in
  // folders in the user's home stay out of its search.
  ArdourSession(std::filesystem::path work, const std::map<std::string, std::string>& pluginEnvironment);

  // The scanner loads the plug-in in a process of its own and exits 0
  // whatever happens; only the cache file it writes (ending in
  // `cacheExtension`) tells what it found. Returns that file's text, or ""
  // when there is none.
  std::string Scan(const std::filesystem::path& scanner, const std::filesystem::path& plugin,
                   const std::string& cacheExtension) const;

  // Renders the signal in a headless session with `settings` (see
  // ardour/render-session.lua) and exports it as `name`; a session killed
  // by a signal is run again, up to five times. Returns Ardour's exit
  // status, -1 when every attempt was killed. A session whose audio engine
  // did not start, or ran no cycle, never rendered, and is started again
  // (RunSession).
  int Render(const std::string& name, const std::vector<std::string>& settings) const;
  // One such session, run once whatever happens to it once its engine has
  // started: the exit status, -1 when a signal killed Ardour.
  int RenderOnce(const std::string& name, const std::vector<std::string>& settings) const;
  render::Audio Export(const std::string& name) const;

  // Renders the signal through the VST3 `bundle` with our render tool and
  // `settings` ("<parameter title>=<plain value>"); returns its exit status.
  int RenderWithOurTool(const std::filesystem::path& bundle, const std::vector<std::string>& settings) const;
  render::Audio OurRender() const;

  const std::filesystem::path& Log() const { return log; }
  std::string LogText() const;

private:
  int RunSession(const std::filesystem::path& session, const std::string& name,
                 const std::vector<std::string>& settings) const;

  const std::filesystem::path work;
  const std::filesystem::path exports;
  const std::filesystem::path log;
  std::map<std::string, std::string> environment;
};

} // namespace hosttest
