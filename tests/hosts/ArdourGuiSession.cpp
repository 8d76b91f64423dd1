#include "ArdourGuiSession.h"

#include "ArdourSession.h"
#include "Subprocess.h"
#include "TextFile.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace hosttest {

namespace {

const fs::path kScripts = TAVREL_ARDOUR_SCRIPTS_DIR;
const fs::path kSetsid = "/usr/bin/setsid";

void WriteText(const fs::path& path, const std::string& text)
{
  std::ofstream file(path);
  if (!(file << text).flush())
    throw std::runtime_error("cannot write " + path.string());
}

// The session id of a process, from /proc/<pid>/stat, or 0 once it has
// ended; a zombie no longer counts.
pid_t SessionOf(const std::string& pid)
{
  const std::string stat = ReadText("/proc/" + pid + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(stat.substr(close + 2));
  char state = 'Z';
  pid_t parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  return state == 'Z' ? 0 : session;
}

} // namespace

bool ArdourGuiSession::Installed(const fs::path& scanner)
{
  return fs::exists(kArdourGui) && fs::exists(kArdourLua) && fs::exists(scanner) && fs::exists(kSetsid);
}

ArdourGuiSession::ArdourGuiSession(fs::path work, std::map<std::string, std::string> pluginEnvironment)
  : mWork(std::move(work)), mSession(mWork / "session"), mLog(mWork / "log.txt"),
    mEnvironment(std::move(pluginEnvironment))
{
  fs::remove_all(mWork);
  for (const char* folder : {"config/ardour7", "cache", "data", "home", "no-plugins"})
    fs::create_directories(mWork / folder);
  // The search paths that replace Ardour's own lead to an empty folder
  // unless the caller names another, so that its start indexes none of the
  // machine's LV2 and Linux VST plug-ins, which take time and belong to no
  // test. (Its VST3 and LADSPA paths only add folders to its own.)
  for (const char* searchPath : {"LV2_PATH", "LXVST_PATH"})
    mEnvironment.insert({searchPath, (mWork / "no-plugins").string()});
  mEnvironment.insert({
    {"HOME", (mWork / "home").string()},
    {"XDG_CONFIG_HOME", (mWork / "config").string()},
    {"XDG_CACHE_HOME", (mWork / "cache").string()},
    {"XDG_DATA_HOME", (mWork / "data").string()},
  });
  WriteConfig();
}

ArdourGuiSession::~ArdourGuiSession()
{
  if (mPid < 0)
    return;
  // setsid makes Ardour the leader of a session of its own; the plug-in's
  // helper and the web engine's processes, in process groups of their own,
  // stay in that session. Until setsid has run, Ardour is the only one.
  kill(mPid, SIGKILL);
  for (std::vector<pid_t> left = Processes(); !left.empty(); left = Processes())
    for (pid_t pid : left)
      kill(pid, SIGKILL);
  if (!mReaped)
    waitpid(mPid, nullptr, 0);
}

// Without the marker file Ardour greets a first start with its set-up
// wizard; without a remembered engine state it asks for one.
void ArdourGuiSession::WriteConfig() const
{
  WriteText(mWork / "config" / "ardour7" / ".a7", "");
  WriteText(mWork / "config" / "ardour7" / "config",
            R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="44100" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)xml");
}

void ArdourGuiSession::Scan(const fs::path& scanner, const fs::path& plugin) const
{
  std::map<std::string, std::string> scannerEnvironment = mEnvironment;
  scannerEnvironment["LD_LIBRARY_PATH"] = kArdourLibraries.string();
  RunProgram({scanner.string(), "-f", "-q", plugin.string()}, scannerEnvironment, mLog.string());
}

// Ardour's GUI keeps the state of a session's windows in the session file,
// a plug-in's window named by its route's and its processor's IDs.
bool ArdourGuiSession::MakeSession(const std::string& pluginType)
{
  const fs::path output = mWork / "make-session.txt";
  const int status = RunProgram({kArdourLua.string(), "--", (kScripts / "plugin-session.lua").string(),
                                 mSession.string(), pluginType},
                                mEnvironment, output.string());
  std::smatch ids;
  const std::string printed = ReadText(output);
  if (status != 0 || !std::regex_search(printed, ids, std::regex(R"(route (\d+) processor (\d+))")))
    return false;
  std::string session = ReadText(SessionFile());
  const size_t end = session.rfind("</Session>");
  if (end == std::string::npos)
    return false;
  session.insert(end, "  <Extra>\n    <UI>\n      <Window name=\"P-" + ids.str(1) + "-" + ids.str(2) +
                        "\" visible=\"1\" custom-ui=\"1\"/>\n    </UI>\n  </Extra>\n");
  WriteText(SessionFile(), session);
  return true;
}

void ArdourGuiSession::Start()
{
  if (mPid >= 0)
    throw std::logic_error("Ardour was started already");
  mPid = StartProgram({kSetsid.string(), kArdourGui.string(), SessionFile().string()}, mEnvironment, mLog.string());
}

bool ArdourGuiSession::Running()
{
  if (mPid < 0 || mReaped)
    return false;
  mReaped = waitpid(mPid, nullptr, WNOHANG) == mPid;
  return !mReaped;
}

std::vector<pid_t> ArdourGuiSession::Processes() const
{
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc"))
  {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") == std::string::npos && SessionOf(pid) == mPid)
      found.push_back(std::stoi(pid));
  }
  return found;
}

} // namespace hosttest
