#include "iplug/editor/HelperProcess.h"

#include "iplug/editor/ProcessReaper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace iplug {

namespace {

using namespace std::chrono_literals;

// What the pipe to the program holds before anything must wait in the
// queue: enough for a whole page document, so an opening sends it at once.
// The system may grant less, and then the queue takes the rest.
constexpr int kInputPipeSize = 1 << 20;
// Reading stops after this much in one call, so a program that floods its
// output cannot hold the caller; the rest is read at the next call.
constexpr size_t kMostReadPerCall = 256 * 1024;
// A program whose output has ended has usually ended too, a moment later;
// waiting that moment gives its exit status for the message.
constexpr auto kExitAfterOutputEnds = 20ms;

// A write to a pipe whose reader is gone raises SIGPIPE, whose default ends
// the host. It is held back on this thread for the writes, and one that a
// write raised is taken before the thread's signal mask is restored.
class PipeSignalHeldBack
{
public:
  PipeSignalHeldBack()
  {
    sigemptyset(&mPipeSignal);
    sigaddset(&mPipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &mPipeSignal, &mPrevious);
  }
  ~PipeSignalHeldBack()
  {
    if (mRaised)
    {
      const timespec now{0, 0};
      sigtimedwait(&mPipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr);
  }
  PipeSignalHeldBack(const PipeSignalHeldBack&) = delete;
  PipeSignalHeldBack& operator=(const PipeSignalHeldBack&) = delete;

  void Raised() { mRaised = true; }

private:
  sigset_t mPipeSignal;
  sigset_t mPrevious;
  bool mRaised = false;
};

std::string SpawnError(int error) { return std::strerror(error); }

} // namespace

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::string& path, const std::vector<std::string>& arguments,
                                                    const Limits& limits, const void* owner, std::string& error)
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
  fcntl(toChild[1], F_SETPIPE_SZ, kInputPipeSize);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Whatever the host left open without close-on-exec stays with the host.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The host's signal mask and handlers are its own business. A process
  // group of its own holds the program and what it starts, so that what is
  // left of them when its time is up can be ended together.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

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
  fcntl(toChild[1], F_SETFL, O_NONBLOCK);
  fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
  return std::unique_ptr<HelperProcess>(new HelperProcess(pid, toChild[1], fromChild[0], limits, owner));
}

HelperProcess::HelperProcess(pid_t pid, int input, int output, const Limits& limits, const void* owner)
  : mPid(pid)
  , mInput(input)
  , mOutput(output)
  , mLimits(limits)
  , mOwner(owner)
{
}

HelperProcess::~HelperProcess()
{
  if (mTrouble.empty())
    GiveUp("was closed");
  close(mOutput);
  if (mQuietWriter >= 0)
    close(mQuietWriter);
}

void HelperProcess::KeepUntilEnded(std::shared_ptr<void> what)
{
  if (mReaped)
    return;
  if (mTrouble.empty())
    mKept = std::move(what);
  else
    process_reaper::KeepUntilEnded(mPid, std::move(what));
}

bool HelperProcess::Send(std::string_view text) { return Queue(text, {}); }

bool HelperProcess::SendLine(std::string_view line) { return Queue(line, "\n"); }

// Text goes straight to the pipe while nothing waits before it, so the page
// document is copied once, into the pipe, rather than into the queue first.
// Empty text is nothing to send: a write of nothing would look like a pipe
// that takes nothing more.
bool HelperProcess::Queue(std::string_view first, std::string_view second)
{
  if (mInput < 0)
    return false;
  if (first.empty() && second.empty())
    return true;
  size_t sent = 0;
  if (!mWritesHeld && mQueuedFrom == mQueued.size())
  {
    iovec parts[] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
    sent = Write(parts, second.empty() ? 1 : 2);
    if (mInput < 0)
      return false;
  }
  if (sent < first.size())
    mQueued.append(first.substr(sent));
  mQueued.append(second.substr(sent > first.size() ? sent - first.size() : 0));
  if (mQueued.size() - mQueuedFrom > mLimits.maxQueuedInput)
    GiveUp("left more than " + std::to_string(mLimits.maxQueuedInput) + " bytes of its input unread");
  return mInput >= 0;
}

void HelperProcess::HoldWrites(bool hold)
{
  mWritesHeld = hold;
  if (!hold)
    WriteQueued();
}

bool HelperProcess::Service(const std::function<void(std::string_view)>& onLine)
{
  if (mTrouble.empty())
  {
    WriteQueued();
    ReadLines(onLine);
  }
  return mTrouble.empty();
}

void HelperProcess::WriteQueued()
{
  if (mQueuedFrom == mQueued.size())
    return;
  iovec queued{mQueued.data() + mQueuedFrom, mQueued.size() - mQueuedFrom};
  mQueuedFrom += Write(&queued, 1);
  // What has gone out is dropped once it is most of the buffer, so the queue
  // moves each byte a bounded number of times.
  if (mQueuedFrom == mQueued.size() || mQueuedFrom > mQueued.size() / 2)
  {
    mQueued.erase(0, mQueuedFrom);
    mQueuedFrom = 0;
  }
}

size_t HelperProcess::Write(iovec* parts, int count)
{
  if (mInput < 0)
    return 0;
  PipeSignalHeldBack heldBack;
  size_t written = 0;
  while (count > 0)
  {
    const ssize_t n = writev(mInput, parts, count);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN)
      break;
    if (n <= 0)
    {
      // The program no longer reads its input; its output tells the rest.
      if (errno == EPIPE)
        heldBack.Raised();
      EndInput();
      break;
    }
    written += size_t(n);
    size_t rest = size_t(n);
    for (; count > 0 && rest >= parts->iov_len; --count, ++parts)
      rest -= parts->iov_len;
    if (count > 0)
    {
      parts->iov_base = static_cast<char*>(parts->iov_base) + rest;
      parts->iov_len -= rest;
    }
  }
  return written;
}

// A host may service the program again from inside onLine (a nested event
// loop). So the position in mPending moves past each line before the line
// is handed over, as a copy that no nested read can move or overwrite, and
// every position is a member that a nested call carries on from. Each read
// is searched from where the last search ended, so a long line costs its
// length once.
void HelperProcess::ReadLines(const std::function<void(std::string_view)>& onLine)
{
  std::string line;
  for (size_t readNow = 0; mTrouble.empty();)
  {
    if (TakeLine(line))
    {
      onLine(line);
      continue;
    }
    if (!mTrouble.empty() || readNow >= kMostReadPerCall)
      break;
    char buffer[65536];
    const ssize_t n = read(mOutput, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break; // nothing more for now
    if (n == 0)
    {
      const Clock::time_point giveUpAt = Clock::now() + kExitAfterOutputEnds;
      while (!Reap() && Clock::now() < giveUpAt)
        std::this_thread::sleep_for(1ms);
      GiveUp(mReaped ? EndStatus() : "closed its output");
      break;
    }
    readNow += size_t(n);
    mPending.append(buffer, size_t(n));
  }
  if (!mTrouble.empty())
  {
    mPending.clear();
    mPending.shrink_to_fit();
    mLineStart = mSearchedTo = 0;
  }
}

// The next complete line, if one has arrived. Without one, the lines
// already taken are dropped from mPending, and an unfinished line that is
// already too long gives the program up.
bool HelperProcess::TakeLine(std::string& line)
{
  const size_t end = mPending.find('\n', mSearchedTo);
  if (end == std::string::npos)
  {
    mPending.erase(0, mLineStart);
    mLineStart = 0;
    mSearchedTo = mPending.size();
    if (mPending.size() > mLimits.maxLineLength)
      GiveUp("wrote a line longer than " + std::to_string(mLimits.maxLineLength) + " bytes");
    return false;
  }
  if (end - mLineStart > mLimits.maxLineLength)
  {
    GiveUp("wrote a line longer than " + std::to_string(mLimits.maxLineLength) + " bytes");
    return false;
  }
  line.assign(mPending, mLineStart, end - mLineStart);
  mLineStart = mSearchedTo = end + 1;
  return true;
}

void HelperProcess::GiveUp(std::string trouble)
{
  mTrouble = std::move(trouble);
  EndInput();
  QuietenOutput();
  if (!mReaped)
  {
    // A stopped program is woken to hear it.
    kill(mPid, SIGTERM);
    kill(mPid, SIGCONT);
    process_reaper::HandOver(mPid, Clock::now() + mLimits.endingTime, mOwner);
    if (mKept)
      process_reaper::KeepUntilEnded(mPid, std::move(mKept));
  }
}

void HelperProcess::EndInput()
{
  if (mInput >= 0)
    close(mInput);
  mInput = -1;
  mQueued.clear();
  mQueued.shrink_to_fit();
  mQueuedFrom = 0;
}

// The descriptor's number now names a pipe nobody writes to; the program
// finds its output closed.
void HelperProcess::QuietenOutput()
{
  if (mQuietWriter >= 0)
    return;
  int quiet[2];
  if (pipe2(quiet, O_CLOEXEC) != 0)
    return;
  dup3(quiet[0], mOutput, O_CLOEXEC);
  close(quiet[0]);
  mQuietWriter = quiet[1];
}

// A host that reaps every child itself leaves nothing to reap.
bool HelperProcess::Reap()
{
  if (!mReaped)
    mReaped = process_reaper::ReapIfEnded(mPid, mStatus) != process_reaper::Child::Running;
  return mReaped;
}

std::string HelperProcess::EndStatus() const
{
  if (WIFEXITED(mStatus))
    return "ended with exit status " + std::to_string(WEXITSTATUS(mStatus));
  if (WIFSIGNALED(mStatus))
    return "was ended by signal " + std::to_string(WTERMSIG(mStatus));
  return "ended";
}

} // namespace iplug
