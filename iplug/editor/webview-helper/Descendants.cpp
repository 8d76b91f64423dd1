#include "Descendants.h"

#include <glib.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Processes whose parent is this one, running or not yet reaped.
std::vector<pid_t> Children()
{
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc)
    return children;
  const long self = getpid();
  while (const dirent* entry = readdir(proc))
  {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0')
      continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    std::FILE* status = std::fopen(path, "re");
    if (!status)
      continue;
    char line[256];
    long parent = 0;
    while (std::fgets(line, sizeof line, status) && std::sscanf(line, "PPid: %ld", &parent) != 1)
    {
    }
    std::fclose(status);
    if (parent == self)
      children.push_back(pid_t(pid));
  }
  closedir(proc);
  return children;
}

// Looks without reaping, so that GLib still reaps those it watches.
bool HasChildren()
{
  siginfo_t info = {};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

} // namespace

void AdoptOrphanedDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

void EndEveryChild(std::chrono::milliseconds grace, std::chrono::milliseconds afterKill)
{
  // Wakes the main context now and then to look again.
  const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const Clock::time_point killFrom = Clock::now() + grace;
  const Clock::time_point giveUpFrom = killFrom + afterKill;
  while (HasChildren() && Clock::now() < giveUpFrom)
  {
    if (Clock::now() >= killFrom)
    {
      // Killed at every turn, since the children of a killed child come
      // here in turn.
      for (const pid_t child : Children())
        kill(child, SIGKILL);
      while (waitpid(-1, nullptr, WNOHANG) > 0)
      {
      }
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
}
