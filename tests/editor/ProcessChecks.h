#pragma once
// What the editor tests look at in /proc: this process's children, their
// states, and its open descriptors.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tavrel::test {

// The text after `key` on the line of /proc/<pid>/<file> that starts with it.
std::string ProcField(pid_t pid, const char* file, const char* key);

// Processes whose parent is `parent` (this one unless told), but for the X
// servers the tests start, running or not yet reaped.
std::vector<pid_t> ChildProcesses(pid_t parent);
std::vector<pid_t> ChildProcesses();

// Of those, the ones still running: neither ended nor waiting to be reaped.
std::vector<pid_t> RunningChildProcesses();

// One line per process: its number, name and state.
std::string Described(const std::vector<pid_t>& processes);

size_t OpenDescriptors();
size_t Threads();

// While it lives, the descendants of this process whose parents end come to
// it, rather than to the machine's reaper where they would go unseen. What
// came is killed and reaped when it goes.
class OrphansComeHere
{
public:
  OrphansComeHere();
  ~OrphansComeHere();
  OrphansComeHere(const OrphansComeHere&) = delete;
  OrphansComeHere& operator=(const OrphansComeHere&) = delete;
};

// The most memory this process has held since the last call, beyond what it
// held then; the first call starts the count.
class MemoryPeak
{
public:
  MemoryPeak();
  // In bytes, since construction.
  size_t Growth() const;

private:
  size_t mStart;
};

} // namespace tavrel::test
