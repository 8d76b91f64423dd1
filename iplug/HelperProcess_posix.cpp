#include "iplug/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace iplug {

namespace {

// How long a program whose input has ended may take to go by itself.
constexpr int kGraceMs = 2000;

// A write to a pipe whose reader is gone raises SIGPIPE, whose default ends
// the host. It is held back on this thread for the write, and one that the
// write raised is taken before the thread's signal mask is restored.
bool WriteAll(int fd, const char* data, size_t size)
{
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool ok = true;
  for (size_t done = 0; done < size;)
  {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      ok = false;
      if (errno == EPIPE)
      {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
      }
      break;
    }
    done += size_t(n);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

std::string SpawnError(int error) { return std::strerror(error); }

} // namespace

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::string& path, const std::vector<std::string>& arguments,
                                                    std::string& error)
{
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0)
  {
    error = SpawnError(errno);
    return nullptr;
  }
  if (pipe2(fromChild, O_CLOEXEC) != 0)
  {
    error = SpawnError(errno);
    close(toChild[0]);
    close(toChild[1]);
    return nullptr;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Whatever the host left open without close-on-exec stays with the host.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The host's signal mask and handlers are its own business.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(toChild[0]);
  close(fromChild[1]);
  if (result != 0)
  {
    error = SpawnError(result);
    close(toChild[1]);
    close(fromChild[0]);
    return nullptr;
  }
  fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
  return std::unique_ptr<HelperProcess>(new HelperProcess(pid, toChild[1], fromChild[0]));
}

HelperProcess::HelperProcess(pid_t pid, int input, int output)
  : mPid(pid)
  , mInput(input)
  , mOutput(output)
{
}

HelperProcess::~HelperProcess()
{
  if (mInput >= 0)
    close(mInput);
  if (!mReaped)
  {
    // The program's output ends when it does.
    pollfd ended{mOutput, POLLIN, 0};
    for (;;)
    {
      char buffer[4096];
      if (poll(&ended, 1, kGraceMs) <= 0 || read(mOutput, buffer, sizeof buffer) == 0)
        break;
    }
    Reap(false);
    if (!mReaped)
    {
      kill(mPid, SIGKILL);
      Reap(true);
    }
  }
  close(mOutput);
  if (mQuietWriter >= 0)
    close(mQuietWriter);
}

bool HelperProcess::SendLine(const std::string& line)
{
  if (mInput < 0)
    return false;
  const std::string text = line + "\n";
  if (WriteAll(mInput, text.data(), text.size()))
    return true;
  close(mInput);
  mInput = -1;
  return false;
}

bool HelperProcess::ReadLines(const std::function<void(std::string_view)>& onLine)
{
  if (mQuietWriter >= 0)
    return false;
  for (;;)
  {
    char buffer[65536];
    const ssize_t n = read(mOutput, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return true; // nothing more for now
    if (n == 0)
      break;
    mPending.append(buffer, size_t(n));
    size_t start = 0;
    for (size_t end; (end = mPending.find('\n', start)) != std::string::npos; start = end + 1)
      onLine(std::string_view(mPending).substr(start, end - start));
    mPending.erase(0, start);
  }

  // Ended: the descriptor's number now names a pipe nobody writes to.
  int quiet[2];
  if (pipe2(quiet, O_CLOEXEC) == 0)
  {
    dup3(quiet[0], mOutput, O_CLOEXEC);
    close(quiet[0]);
    mQuietWriter = quiet[1];
  }
  if (mInput >= 0)
  {
    close(mInput);
    mInput = -1;
  }
  Reap(true);
  return false;
}

std::string HelperProcess::EndStatus()
{
  if (!mReaped)
    return "it is still running";
  if (WIFEXITED(mStatus))
    return "it ended with exit status " + std::to_string(WEXITSTATUS(mStatus));
  if (WIFSIGNALED(mStatus))
    return "it was ended by signal " + std::to_string(WTERMSIG(mStatus));
  return "it ended";
}

// A host that reaps every child itself leaves nothing to wait for.
void HelperProcess::Reap(bool wait)
{
  for (;;)
  {
    const pid_t result = waitpid(mPid, &mStatus, wait ? 0 : WNOHANG);
    if (result < 0 && errno == EINTR)
      continue;
    if (result == mPid || (result < 0 && errno == ECHILD))
      mReaped = true;
    return;
  }
}

} // namespace iplug
