/*
 * Runs a test body in a forked child and caps how far a process's address space may grow, so
 * allocation failures can be provoked. The child sends the body's text back through a pipe and
 * exits; the parent reads until end of file, waits, and turns the exit status into a message.
 */
#include "ChildProcess.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::test {

std::string RunInChildProcess(const std::function<std::string()>& body)
{
  int channel[2];
  if (pipe(channel) != 0)
    return "no pipe";
  // Flushes stdio first so buffered output is not written again by the child.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return "no child process";
  if (child == 0)
  {
    close(channel[0]);
    const std::string failure = body();
    const char* text = failure.data();
    for (size_t left = failure.size(); left > 0;)
    {
      const ssize_t n = write(channel[1], text, left);
      if (n <= 0)
        break;
      text += n;
      left -= size_t(n);
    }
    // _exit skips atexit handlers and static destructors that belong to the parent's test run.
    _exit(failure.empty() ? 0 : 1);
  }

  // Closing the write end lets read see end of file once the child exits.
  close(channel[1]);
  std::string failure;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    failure.append(buffer, size_t(n));
  close(channel[0]);

  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return "the child process was lost";
  if (WIFSIGNALED(status))
    return failure + "the child process ended on signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && failure.empty()))
    return "the child process exited with " + std::to_string(WEXITSTATUS(status));
  return failure;
}

bool LimitAddressSpaceGrowth(size_t bytes)
{
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm)
    return false;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  if (!read)
    return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0)
    return false;
  // With 10000 pages of 4096 bytes and 1 << 30 extra, the soft limit becomes 1114701824 bytes; the
  // hard limit stays as read.
  limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + bytes;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace tavrel::test
