/*
 * Runs Debian's Audacity in a work folder of its own and talks to it over its scripting pipe.
 * Start writes fresh preferences, clears stale pipes and launches Audacity under unshare with a
 * user id derived from this process's pid and a marker variable in its environment; with scripting
 * it then connects the pipe. Send writes commands to the command descriptor, and Answer reads the
 * answer descriptor into mPending, which can hold text beyond one answer. Running reaps Audacity
 * into mWaitStatus. Processes finds every marked process through /proc, which Stop uses to kill
 * them all.
 */
#include "AudacitySession.h"

#include "Subprocess.h"
#include "TextFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace hosttest {

namespace {

constexpr auto kPollInterval = 50ms;
// Answer cuts an answer at the first blank line that follows this text.
constexpr const char* kAnswerEnd = "BatchCommand finished: ";

// When Audacity checked its scripting module last, as Audacity writes it
// (local time, which the session sets to UTC).
std::string ModificationTime(const fs::path& path)
{
  struct stat info{};
  if (stat(path.c_str(), &info) != 0)
    throw std::runtime_error("cannot read " + path.string());
  std::tm utc{};
  // Formats in UTC; the session's TZ=UTC makes that Audacity's local time.
  gmtime_r(&info.st_mtime, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the test program instead of failing the test; it is held back for the
// write and taken if the write raised it.
bool WriteAll(int fd, const std::string& text)
{
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // The previous mask is restored at the end, so the caller's mask is left as it was.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();)
  {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0)
      done += size_t(n);
    else if (errno != EINTR)
      ok = false;
  }
  if (!ok && errno == EPIPE)
  {
    // A zero timeout only takes a SIGPIPE that is already pending, so unblocking it below does not
    // deliver it.
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

char ProcessState(const std::string& pid)
{
  const std::string stat = ReadText("/proc/" + pid + "/stat");
  // /proc/<pid>/stat reads "pid (comm) S ..." and comm may itself hold ')', so the last one is
  // used; for "12 (audacity) S 1", close is 12 and the state is stat[14], 'S'. Text without ')' or
  // too short counts as 'Z'.
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 'Z' : stat[close + 2];
}

} // namespace

bool AudacitySession::Installed()
{
  return fs::exists(kAudacity) && fs::exists(kScriptPipeModule) && fs::exists(kUnshare);
}

AudacitySession::AudacitySession(fs::path work, std::map<std::string, std::string> pluginEnvironment)
  : mWork(std::move(work))
  , mPluginEnvironment(std::move(pluginEnvironment))
  , mConfig(mWork / "config" / "audacity")
  , mLog(mWork / "log.txt")
  , mUserId(1000000 + unsigned(getpid()))
  , mMarker("TAVREL_AUDACITY_SESSION=" + mWork.string())
{
  fs::remove_all(mWork);
  fs::create_directories(mConfig);
  fs::create_directories(Home());
  fs::create_directories(mWork / "tmp");
}

AudacitySession::~AudacitySession()
{
  Stop();
  fs::remove(PipePath("to"));
  fs::remove(PipePath("from"));
}

fs::path AudacitySession::PipePath(const char* direction) const
{
  return "/tmp/audacity_script_pipe." + std::string(direction) + "." + std::to_string(mUserId);
}

void AudacitySession::WritePreferences(bool scripting) const
{
  const fs::path temp = mWork / "temp";
  // The temporary folder is emptied on every start.
  fs::remove_all(temp);
  fs::create_directories(temp);
  // Only audacity.cfg is rewritten, so pluginregistry.cfg stays from earlier starts.
  std::ofstream file(mConfig / "audacity.cfg");
  // Without the version of the preferences, Audacity takes them for an old
  // release's and resets the start-up screen's switch.
  file << "PrefsVersion=1.1.1r1\n"
          "[Version]\nMajor=3\nMinor=2\nMicro=4\n"
          "[GUI]\nShowSplashScreen=0\n"
          "[Directories]\nTempDir="
       << temp.string() << "\n";
  // A module counts as enabled only with the path and time Audacity saw it
  // at; any other module stays off until a user enables it.
  if (scripting)
    file << "[Module]\nmod-script-pipe=1\n"
            "[ModulePath]\nmod-script-pipe="
         << kScriptPipeModule.string() << "\n[ModuleDateTime]\nmod-script-pipe=" << ModificationTime(kScriptPipeModule)
         << "\n";
  if (!file.flush())
    throw std::runtime_error("cannot write Audacity's preferences");
}

void AudacitySession::Start(bool scripting)
{
  if (Running())
    throw std::logic_error("Audacity is already running");
  // Leftover pipe files from an earlier start are removed, so ConnectPipe cannot open a stale pipe
  // before the new Audacity creates its own.
  ClosePipe();
  fs::remove(PipePath("to"));
  fs::remove(PipePath("from"));
  WritePreferences(scripting);
  // A new pid needs a new status; the old one would make Running report false.
  mWaitStatus.reset();
  const std::string id = std::to_string(mUserId);
  const size_t equals = mMarker.find('=');
  std::map<std::string, std::string> environment = mPluginEnvironment;
  // std::map::insert keeps a key already present, so a variable of mPluginEnvironment wins over
  // these.
  environment.insert({
    {"HOME", Home().string()},
    {"XDG_CONFIG_HOME", (mWork / "config").string()},
    {"XDG_DATA_HOME", DataHome().string()},
    {"XDG_CACHE_HOME", (mWork / "cache").string()},
    {"TZ", "UTC"},
    {"TMPDIR", (mWork / "tmp").string()},
    {mMarker.substr(0, equals), mMarker.substr(equals + 1)},
  });
  mPid = StartProgram({kUnshare.string(), "--user", "--map-user=" + id, "--map-group=" + id, kAudacity.string()},
                      environment, mLog.string());
  if (scripting)
    ConnectPipe();
}

// Audacity's pipe server opens its command pipe for reading, then its answer
// pipe for writing, and serves one client until that client closes.
void AudacitySession::ConnectPipe()
{
  const auto deadline = std::chrono::steady_clock::now() + kAudacityPatience;
  for (;;)
  {
    // A non-blocking open for writing fails with ENOENT while the pipe does not exist and with
    // ENXIO while Audacity has not opened it for reading; both are waited out.
    mToAudacity = open(PipePath("to").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (mToAudacity >= 0)
      break;
    if (errno != ENOENT && errno != ENXIO)
      throw std::runtime_error("cannot open Audacity's command pipe: " + std::string(std::strerror(errno)));
    if (!Running())
      throw std::runtime_error("Audacity ended before its scripting pipe opened");
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("Audacity's scripting pipe never opened");
    std::this_thread::sleep_for(kPollInterval);
  }
  // Writes from here on block instead of failing when the pipe is full.
  fcntl(mToAudacity, F_SETFL, 0);
  // Non-blocking, so the open does not wait for Audacity; Answer waits with poll instead.
  mFromAudacity = open(PipePath("from").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (mFromAudacity < 0)
    throw std::runtime_error("cannot open Audacity's answer pipe");
}

void AudacitySession::ClosePipe()
{
  if (mToAudacity >= 0)
    close(mToAudacity);
  if (mFromAudacity >= 0)
    close(mFromAudacity);
  mToAudacity = mFromAudacity = -1;
  // Text left from an earlier connection must not be read as a later answer.
  mPending.clear();
}

bool AudacitySession::Running()
{
  // A recorded status means the pid was already reaped and may not be waited on again.
  if (mPid < 0 || mWaitStatus)
    return false;
  int status = 0;
  if (waitpid(mPid, &status, WNOHANG) == mPid)
    mWaitStatus = status;
  return !mWaitStatus;
}

std::optional<int> AudacitySession::WaitForExit()
{
  const auto deadline = std::chrono::steady_clock::now() + kAudacityPatience;
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
  return mWaitStatus;
}

// A process may start another between the listing and the kill, so the
// listing is taken again until it is empty.
bool AudacitySession::Stop()
{
  ClosePipe();
  const auto deadline = std::chrono::steady_clock::now() + kAudacityPatience;
  for (;;)
  {
    const std::vector<pid_t> left = Processes();
    for (pid_t pid : left)
      kill(pid, SIGKILL);
    // Reaps Audacity once it has ended.
    Running();
    // True only once a listing finds nothing; processes killed in this round are checked again in
    // the next.
    if (left.empty())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void AudacitySession::Send(const std::string& command)
{
  if (mToAudacity < 0 || !WriteAll(mToAudacity, command + "\n"))
    throw std::runtime_error("cannot send \"" + command + "\" to Audacity");
}

std::string AudacitySession::Answer()
{
  const auto deadline = std::chrono::steady_clock::now() + kAudacityPatience;
  for (;;)
  {
    const size_t last = mPending.find(kAnswerEnd);
    const size_t lineEnd = last == std::string::npos ? last : mPending.find("\n\n", last);
    if (lineEnd != std::string::npos)
    {
      // One '\n' is kept, both are removed, and later text stays for the next answer:
      // "x\nBatchCommand finished: OK\n\nrest" gives "x\nBatchCommand finished: OK\n" and leaves
      // "rest".
      std::string answer = mPending.substr(0, lineEnd + 1);
      mPending.erase(0, lineEnd + 2);
      return answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{mFromAudacity, POLLIN, 0};
    // The wait covers only the time left of one patience for the whole answer, not a fresh one per
    // read.
    if (left.count() <= 0 || poll(&readable, 1, int(left.count())) == 0)
      throw std::runtime_error("no answer from Audacity; it has sent: " + mPending);
    char buffer[65536];
    const ssize_t n = read(mFromAudacity, buffer, sizeof buffer);
    // End of file: Audacity closed its end of the pipe.
    if (n == 0)
      throw std::runtime_error("Audacity closed its scripting pipe");
    if (n > 0)
      mPending.append(buffer, size_t(n));
  }
}

std::string AudacitySession::Command(const std::string& command)
{
  Send(command);
  return Answer();
}

std::vector<pid_t> AudacitySession::Processes() const
{
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc"))
  {
    const std::string pid = entry.path().filename();
    // Only numeric entries of /proc are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::istringstream environment(ReadText(entry.path() / "environ"));
    for (std::string variable; std::getline(environment, variable, '\0');)
      if (variable == mMarker)
      {
        // Zombies are left out, since they cannot be killed and take no part any more.
        if (ProcessState(pid) != 'Z')
          found.push_back(std::stoi(pid));
        break;
      }
  }
  return found;
}

std::vector<pid_t> AudacitySession::ProcessesRunning(const fs::path& path) const
{
  // Canonical, to match the resolved path /proc/<pid>/exe links to.
  const fs::path program = fs::weakly_canonical(path);
  std::vector<pid_t> found;
  for (pid_t pid : Processes())
  {
    // A process that ended meanwhile gives an error and an empty path, which matches nothing.
    std::error_code error;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program)
      found.push_back(pid);
  }
  return found;
}

std::string AudacitySession::PluginRegistry() const { return ReadText(mConfig / "pluginregistry.cfg"); }

} // namespace hosttest
