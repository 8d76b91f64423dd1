/*
 * Runs the plugin's settings work in forked children whose HOME and XDG_DATA_HOME give no usable
 * folder, and checks that no file is touched. Each child sets its environment and confirms that no
 * settings folder is derived. It then installs a seccomp filter that traps path-based file calls,
 * and runs construction, preferences, preset save, scan and load. The parent reads the meaning of
 * each stage from the child's exit status.
 */
#include "PluginFixture.h"
#include "iplug/platform/SettingsFolder.h"

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

// Exit codes kept apart from 0 (success) and 1 (a preset was found), so the parent can tell which
// stage failed.
constexpr int kMadeAFileCall = 3;
constexpr int kNoSeccomp = 4;
constexpr int kFolderFormed = 5;

// Every system call that opens, examines, creates, renames or removes a
// file by its path.
constexpr unsigned kFileCalls[] = {
  SYS_open,      SYS_openat,   SYS_openat2,   SYS_creat,     SYS_stat,     SYS_lstat,     SYS_newfstatat,
  SYS_statx,     SYS_access,   SYS_faccessat, SYS_faccessat2, SYS_mkdir,   SYS_mkdirat,   SYS_mknod,
  SYS_mknodat,   SYS_rename,   SYS_renameat,  SYS_renameat2, SYS_unlink,   SYS_unlinkat,  SYS_rmdir,
  SYS_link,      SYS_linkat,   SYS_symlink,   SYS_symlinkat, SYS_readlink, SYS_readlinkat, SYS_truncate,
  SYS_chmod,     SYS_fchmodat,
};

// Runs on the SIGSYS that SECCOMP_RET_TRAP raises; si_syscall holds the trapped call's number. It
// writes and exits through raw calls, which the filter lets through.
void OnFileCall(int, siginfo_t* info, void*)
{
  char text[32];
  const int length = std::snprintf(text, sizeof text, "file call %d\n", info->si_syscall);
  syscall(SYS_write, STDERR_FILENO, text, length);
  syscall(SYS_exit_group, kMadeAFileCall);
}

// From here on, a file system call ends the process with kMadeAFileCall.
bool ForbidFileCalls()
{
  struct sigaction action = {};
  action.sa_sigaction = OnFileCall;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSYS, &action, nullptr);

  // The architecture is checked first because system call numbers differ between ABIs; a mismatch
  // kills the process instead of matching the wrong numbers.
  std::vector<sock_filter> filter = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const unsigned call : kFileCalls)
  {
    // If the number equals this call, fall through to the trap; otherwise skip one instruction to
    // the next comparison.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  }
  // Any call not listed is allowed.
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
  // Without no-new-privileges an unprivileged process may not install a filter; failure makes the
  // child exit with kNoSeccomp.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

void SetOrUnset(const char* name, const std::optional<std::string>& value)
{
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

// Without a home or a data folder given as an absolute path there is no
// settings folder: construction, the preferences, the preset scan, save and
// load all run, in a child process that may not touch a single file.
TEST(NoSettingsFolder, NothingIsReadOrWrittenAnywhere)
{
  struct Case
  {
    std::optional<std::string> home;
    std::optional<std::string> dataHome;
  };
  const Case cases[] = {
    {std::nullopt, std::nullopt},
    {std::nullopt, "relative/data"},
    {"", ""},
    {"relative/home", std::nullopt},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("HOME " + c.home.value_or("unset") + ", XDG_DATA_HOME " + c.dataHome.value_or("unset"));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
      SetOrUnset("HOME", c.home);
      SetOrUnset("XDG_DATA_HOME", c.dataHome);
      // Checked before the filter goes in, so a folder found is reported as kFolderFormed, not as
      // a trapped call.
      if (!iplug::GetSettingsFolder("TavrelT510").empty())
        syscall(SYS_exit_group, kFolderFormed);
      if (!ForbidFileCalls())
        syscall(SYS_exit_group, kNoSeccomp);
      auto plugin = MakePlugin();
      plugin->WritePreferences(2);
      plugin->SaveUserPreset("Warm");
      plugin->ScanUserPresets();
      plugin->LoadUserPreset("Warm");
      // With no folder, the saved "Warm" preset must not turn up in the scan.
      syscall(SYS_exit_group, plugin->userPresetNames.empty() ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    // GTEST_SKIP leaves the whole test, so the remaining cases are not run.
    if (WEXITSTATUS(status) == kNoSeccomp)
      GTEST_SKIP() << "this kernel refuses a seccomp filter";
    EXPECT_NE(WEXITSTATUS(status), kFolderFormed);
    EXPECT_NE(WEXITSTATUS(status), kMadeAFileCall);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

} // namespace
} // namespace tavrel::test
