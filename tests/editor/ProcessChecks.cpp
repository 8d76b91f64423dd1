/*
 * Reads this process's state from /proc text. The child listing scans every numeric /proc entry
 * for a PPid equal to the parent and leaves out private X servers. OrphansComeHere makes orphaned
 * descendants such children while it lives, and kills and reaps them at its end.
 */
#include "ProcessChecks.h"

#include "PrivateXServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tavrel::test {

namespace {

size_t KilobytesIn(const char* key)
{
  const std::string text = ProcField(getpid(), "status", key);
  // stoul skips the leading whitespace and stops at " kB", so "\t 1234 kB" gives 1234; a missing
  // line gives 0.
  return text.empty() ? 0 : std::stoul(text);
}

size_t Entries(const char* folder)
{
  size_t count = 0;
  // Counts what the directory holds, without . and ..
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

} // namespace

std::string ProcField(pid_t pid, const char* file, const char* key)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  // A prefix test where the first matching line wins. The text keeps its leading whitespace, as
  // "\t1234" after "PPid:"; a process already gone gives "".
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0)
      return line.substr(std::string(key).size());
  return "";
}

std::vector<pid_t> ChildProcesses(pid_t parent)
{
  std::vector<pid_t> children;
  const std::string self = std::to_string(parent);
  for (const auto& entry : std::filesystem::directory_iterator("/proc"))
  {
    const std::string name = entry.path().filename();
    // Only all-digit names are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string ppid = ProcField(std::stoi(name), "status", "PPid:");
    // Strips the tab. A process gone meanwhile gives "", which matches no parent.
    ppid.erase(0, ppid.find_first_not_of(" \t"));
    if (ppid == self && !IsPrivateXServer(std::stoi(name)))
      children.push_back(std::stoi(name));
  }
  return children;
}

std::vector<pid_t> ChildProcesses() { return ChildProcesses(getpid()); }

std::vector<pid_t> RunningChildProcesses()
{
  std::vector<pid_t> running;
  for (const pid_t pid : ChildProcesses())
  {
    const std::string state = ProcField(pid, "status", "State:");
    // Z is a zombie and X is dead; an empty state means the process is gone.
    if (!state.empty() && state.find('Z') == std::string::npos && state.find('X') == std::string::npos)
      running.push_back(pid);
  }
  return running;
}

std::string Described(const std::vector<pid_t>& processes)
{
  std::string text;
  for (const pid_t pid : processes)
    text += std::to_string(pid) + ProcField(pid, "status", "Name:") + ProcField(pid, "status", "State:") + "\n";
  return text;
}

size_t OpenDescriptors() { return Entries("/proc/self/fd"); }

size_t Threads() { return Entries("/proc/self/task"); }

OrphansComeHere::OrphansComeHere() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

OrphansComeHere::~OrphansComeHere()
{
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  for (const pid_t pid : ChildProcesses())
  {
    // Children already reparented stay children after the flag is cleared, so they are listed
    // here; waitpid reaps each one, zombies included.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// Writing 5 to clear_refs starts the peak of the resident set anew.
MemoryPeak::MemoryPeak()
{
  std::ofstream("/proc/self/clear_refs") << "5";
  mStart = KilobytesIn("VmRSS:") * 1024;
}

size_t MemoryPeak::Growth() const
{
  const size_t peak = KilobytesIn("VmHWM:") * 1024;
  return peak > mStart ? peak - mStart : 0;
}

} // namespace tavrel::test
