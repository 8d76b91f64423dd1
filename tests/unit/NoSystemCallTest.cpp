#include "ProcessingFixture.h"

#include <gtest/gtest.h>

#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Every mutex lock of the test binary passes here (the binary is linked
// with --wrap=pthread_mutex_lock); inside the audio path it ends the child.
namespace {
thread_local bool inAudioPath = false;
constexpr int kTookALock = 3;
constexpr int kNoSeccomp = 4;
} // namespace

extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
{
  if (inAudioPath)
    syscall(SYS_exit, kTookALock);
  return __real_pthread_mutex_lock(mutex);
}

namespace tavrel::test {
namespace {

// The audio path runs in a child process whose only thread may make no
// system call but exit: the kernel kills it at the first other one. Locks
// that are never contended make no system call, so they are caught by the
// wrapper above. Parameter changes reach the path through the automatic
// controls and a reset that an oversampling change forces inside a block.
// Between the blocks the host's values are queued for the page, as a VST
// 2.4 or AAX host's parameter calls on the audio thread queue them.
TEST(RealTime, ProcessBlockTakesNoLockAndMakesNoSystemCall)
{
  auto plugin = MakeProcessingPlugin(48000, 256);
  HostSets(*plugin, kParamLinkIO, 1);
  HostSets(*plugin, kParamMakeupGain, 1);
  HostSets(*plugin, kParamAutoGain, 1);
  HostSets(*plugin, kParamAutoGR, 1);
  HostSets(*plugin, kParamOversampling, 3);
  plugin->informed.reserve(1 << 16);
  plugin->handled.reserve(1 << 16);
  plugin->SetTransportIsRunning(true);
  // Once before the child too: the sanitizer build checks the type behind
  // the first call of each kind, and that check makes a system call.
  plugin->EnqueueParamValueForPage(kParamThreshold);
  std::vector<Block> blocks(40, Block(256));
  for (size_t i = 0; i < blocks.size(); ++i)
    FillDrums(blocks[i], 48000, long(i) * 256);

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0)
  {
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0)
      syscall(SYS_exit, kNoSeccomp);
    inAudioPath = true;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
      if (i == 30)
        plugin->SetTransportIsRunning(false);
      plugin->EnqueueParamValueForPage(int(i % kParamCount));
      plugin->ProcessBlock(blocks[i].Inputs(), blocks[i].Outputs(), 256);
    }
    inAudioPath = false;
    syscall(SYS_exit, 0);
  }

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSeccomp)
    GTEST_SKIP() << "this kernel refuses strict seccomp";
  EXPECT_FALSE(WIFSIGNALED(status)) << "the audio path made a system call (signal " << WTERMSIG(status) << ")";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), kTookALock) << "the audio path took a lock";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace tavrel::test
