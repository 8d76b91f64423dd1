#include "iplug/editor/ProcessReaper.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace iplug::process_reaper {

namespace {

using namespace std::chrono_literals;

// Where the system gives no descriptor that tells when a program has ended,
// the reaper looks this often.
constexpr auto kLookWithoutDescriptor = 10ms;

struct Ending
{
  pid_t pid;
  // Readable once the program has ended; -1 where the system gives none.
  int ended;
  Clock::time_point killAt;
  const void* owner;
  bool killed;
  std::vector<std::shared_ptr<void>> kept;
};

// What reaped programs kept, let go while the lock is not held: it may wait
// on an X server.
using Released = std::vector<std::shared_ptr<void>>;

// A descriptor that is readable once the process has ended, closed on exec;
// the system call itself, since the C library of some systems declares it
// for C alone.
int OpenProcessDescriptor(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

// Until the program is reaped its number names its group, so the signal
// reaches nobody else's; one that the host has reaped already is left be.
void KillGroup(Ending& ending)
{
  siginfo_t info{};
  if (waitid(P_PID, id_t(ending.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
    kill(-ending.pid, SIGKILL);
  ending.killed = true;
}

// Set once the reaper is destroyed: a host may still destroy an instance
// after that, from its own static objects at exit.
constinit bool gReaperGone = false;

class Reaper
{
public:
  Reaper() = default;
  // The module is being unloaded: nothing may run its code afterwards.
  ~Reaper()
  {
    gReaperGone = true;
    {
      const std::lock_guard lock(mMutex);
      for (Ending& ending : mEndings)
        KillGroup(ending);
    }
    if (mThread.joinable())
      mThread.join();
  }
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;

  void HandOver(pid_t pid, Clock::time_point killAt, const void* owner)
  {
    std::unique_lock lock(mMutex);
    mEndings.push_back({pid, OpenProcessDescriptor(pid), killAt, owner, false, {}});
    if (mRunning)
    {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(mWake, &one, sizeof one);
      return;
    }
    // The last thread saw to everything and is only returning.
    if (mThread.joinable())
      mThread.join();
    mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    mRunning = true;
    // The host's signals go to the host's own threads, whose handlers
    // expect them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try
    {
      mThread = std::thread([this] {
        std::unique_lock threadLock(mMutex);
        SeeToEverything(threadLock);
      });
    }
    catch (const std::system_error&)
    {
      // Without a thread of its own, the caller sees to it, as long as that
      // takes.
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      SeeToEverything(lock);
      return;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  void KeepUntilEnded(pid_t pid, std::shared_ptr<void> what)
  {
    const std::lock_guard lock(mMutex);
    const auto ending =
      std::find_if(mEndings.begin(), mEndings.end(), [pid](const Ending& each) { return each.pid == pid; });
    if (ending != mEndings.end())
      ending->kept.push_back(std::move(what));
  }

  void KillAllOf(const void* owner)
  {
    const std::lock_guard lock(mMutex);
    for (Ending& ending : mEndings)
      if (ending.owner == owner && !ending.killed)
        KillGroup(ending);
  }

private:
  // Until nothing is left: reaps what has ended, lets go what it kept,
  // kills what is due, and sleeps until a program ends, one is due or one is
  // handed over. The lock is held but while it lets go and sleeps, so once
  // it sees nothing left it has nothing more to do.
  void SeeToEverything(std::unique_lock<std::mutex>& lock)
  {
    Released released;
    while (SeeToWhatIsDue(released) || !released.empty())
    {
      if (!released.empty())
      {
        lock.unlock();
        released.clear();
        lock.lock();
        continue;
      }
      const Clock::time_point now = Clock::now();
      std::vector<pollfd> watched{{mWake, POLLIN, 0}};
      Clock::duration untilNext = Clock::duration::max();
      if (mWake < 0)
        untilNext = kLookWithoutDescriptor;
      for (const Ending& ending : mEndings)
      {
        if (ending.ended >= 0)
          watched.push_back({ending.ended, POLLIN, 0});
        else
          untilNext = std::min<Clock::duration>(untilNext, kLookWithoutDescriptor);
        if (!ending.killed)
          untilNext = std::min(untilNext, std::max(ending.killAt - now, Clock::duration::zero()));
      }
      const int timeout = untilNext == Clock::duration::max()
                            ? -1
                            : int(std::chrono::ceil<std::chrono::milliseconds>(untilNext).count());
      lock.unlock();
      poll(watched.data(), watched.size(), timeout);
      if (watched.front().revents & POLLIN)
      {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = read(watched.front().fd, &count, sizeof count);
      }
      lock.lock();
    }
    if (mWake >= 0)
      close(mWake);
    mWake = -1;
    mRunning = false;
  }

  // False once nothing is left.
  bool SeeToWhatIsDue(Released& released)
  {
    const Clock::time_point now = Clock::now();
    for (auto ending = mEndings.begin(); ending != mEndings.end();)
    {
      int status = 0;
      if (ReapIfEnded(ending->pid, status) != Child::Running)
      {
        if (ending->ended >= 0)
          close(ending->ended);
        std::move(ending->kept.begin(), ending->kept.end(), std::back_inserter(released));
        ending = mEndings.erase(ending);
        continue;
      }
      if (!ending->killed && now >= ending->killAt)
        KillGroup(*ending);
      ++ending;
    }
    return !mEndings.empty();
  }

  std::mutex mMutex;
  std::vector<Ending> mEndings;
  std::thread mThread;
  // Whether a thread sees to the programs: from the first hand-over until
  // nothing is left.
  bool mRunning = false;
  // Wakes that thread for a program handed over.
  int mWake = -1;
};

// Destroyed when the module is unloaded, or when the host's process exits.
Reaper gReaper;

} // namespace

void HandOver(pid_t pid, Clock::time_point killAt, const void* owner)
{
  if (!gReaperGone)
  {
    gReaper.HandOver(pid, killAt, owner);
    return;
  }
  kill(-pid, SIGKILL);
  int status = 0;
  siginfo_t ended{};
  while (ReapIfEnded(pid, status) == Child::Running)
    waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT);
}

void KeepUntilEnded(pid_t pid, std::shared_ptr<void> what)
{
  if (!gReaperGone)
    gReaper.KeepUntilEnded(pid, std::move(what));
}

void KillAllOf(const void* owner)
{
  if (!gReaperGone)
    gReaper.KillAllOf(owner);
}

Child ReapIfEnded(pid_t pid, int& status)
{
  siginfo_t ended{};
  if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) < 0)
    return errno == ECHILD ? Child::Gone : Child::Running;
  if (ended.si_pid != pid)
    return Child::Running;
  // What it started and left in its group ends with it, before its number,
  // which names the group, can pass to another process.
  kill(-pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
  {
  }
  return Child::Reaped;
}

} // namespace iplug::process_reaper
