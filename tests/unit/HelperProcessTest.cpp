// The pipes to a program of ours never hold the caller: what the program
// has not read yet waits in a queue, in order, up to a bound past which the
// program is given up and ended. Each line it writes is handed over once,
// even to a caller that reads again from inside the handing over. Nobody
// waits for a program to end: once it is done with, it ends, or is killed
// with its process group when its time is up or its owner ends, and is
// reaped, and the thread that sees to that is gone with its descriptors.
#include "iplug/editor/HelperProcess.h"
#include "iplug/editor/ProcessReaper.h"
#include "tests/hosts/Eventually.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using iplug::HelperProcess;
namespace process_reaper = iplug::process_reaper;

// If a call waited on its program, the test would hang; this ends it, long
// after a loaded machine would have finished.
class Watchdog
{
public:
  Watchdog() { alarm(300); }
  ~Watchdog() { alarm(0); }
};

// Long enough for a loaded machine; nothing here measures speed.
constexpr auto kPatience = 120s;

size_t Entries(const char* folder)
{
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

// What this process holds: children, ended or not, threads and descriptors.
struct Held
{
  bool children;
  size_t threads;
  size_t descriptors;
};

Held HeldNow()
{
  siginfo_t info{};
  const bool children = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  return {children, Entries("/proc/self/task"), Entries("/proc/self/fd")};
}

bool Eventually(const std::function<bool()>& condition) { return hosttest::Eventually(condition, kPatience); }

// Once every program is seen to, nothing of it is left: no child, ended or
// not, and no thread or descriptor beyond what this process held before.
testing::AssertionResult NothingLeftBeyond(const Held& before)
{
  if (Eventually([&] {
        const Held now = HeldNow();
        return !now.children && now.threads == before.threads && now.descriptors == before.descriptors;
      }))
    return testing::AssertionSuccess();
  const Held now = HeldNow();
  return testing::AssertionFailure() << "left: " << (now.children ? "a child, " : "") << now.threads << " threads of "
                                     << before.threads << " before, " << now.descriptors << " descriptors of "
                                     << before.descriptors << " before";
}

// Neither running nor stopped: gone, or ended and waiting to be reaped.
bool Ended(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

std::unique_ptr<HelperProcess> StartCat()
{
  std::string error;
  std::unique_ptr<HelperProcess> cat =
    HelperProcess::Start("/bin/cat", {}, {64u << 20, 1u << 20, 2000ms}, nullptr, error);
  EXPECT_TRUE(cat) << error;
  return cat;
}

// Services `program` until `received` holds `count` lines.
void ServiceUntil(HelperProcess& program, std::vector<std::string>& received, size_t count,
                  const std::function<void(std::string_view)>& onLine)
{
  while (received.size() < count)
  {
    ASSERT_TRUE(program.Service(onLine)) << program.Trouble();
    pollfd output{program.OutputDescriptor(), POLLIN, 0};
    poll(&output, 1, 10);
  }
}

TEST(HelperProcess, LinesBeyondWhatItsPipesHoldArriveInOrder)
{
  Watchdog watchdog;
  std::string error;
  // cat sends back each line: while nothing is read from it, it stops
  // reading too, and what is sent after that waits in the queue.
  const Held before = HeldNow();
  std::unique_ptr<HelperProcess> cat =
    HelperProcess::Start("/bin/cat", {}, {64u << 20, 1u << 20, 2000ms}, nullptr, error);
  ASSERT_TRUE(cat) << error;
  constexpr int kLines = 40000;
  const std::string filler(90, '.');
  for (int i = 0; i < kLines; ++i)
    ASSERT_TRUE(cat->SendLine(std::to_string(i) + filler));

  std::vector<std::string> received;
  while (received.size() < kLines)
  {
    ASSERT_TRUE(cat->Service([&](std::string_view line) { received.emplace_back(line); }));
    pollfd output{cat->OutputDescriptor(), POLLIN, 0};
    poll(&output, 1, 10);
  }
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(received[size_t(i)], std::to_string(i) + filler);
  cat.reset();
  EXPECT_TRUE(NothingLeftBeyond(before));
}

TEST(HelperProcess, EmptyTextIsNothingToSend)
{
  Watchdog watchdog;
  const Held before = HeldNow();
  std::unique_ptr<HelperProcess> cat = StartCat();
  ASSERT_TRUE(cat);
  EXPECT_TRUE(cat->Send(""));
  EXPECT_TRUE(cat->Send("one "));
  EXPECT_TRUE(cat->Send(""));
  EXPECT_TRUE(cat->SendLine(""));
  EXPECT_TRUE(cat->SendLine("two"));
  std::vector<std::string> received;
  ServiceUntil(*cat, received, 2, [&](std::string_view line) { received.emplace_back(line); });
  EXPECT_EQ(received, (std::vector<std::string>{"one ", "two"}));
  EXPECT_EQ(cat->Trouble(), "");
  cat.reset();
  EXPECT_TRUE(NothingLeftBeyond(before));
}

// A host may run its event loop inside a callback of ours (for instance
// while it resizes the editor at the page's request), and so service the
// program again from inside the handing over of a line. Every line still
// arrives once, in order, and the text a callback was given stays intact
// across the nested reads.
TEST(HelperProcess, LinesReadFromInsideTheHandingOverArriveOnce)
{
  Watchdog watchdog;
  const Held before = HeldNow();
  std::unique_ptr<HelperProcess> cat = StartCat();
  ASSERT_TRUE(cat);
  constexpr int kLines = 3000;
  const std::string filler(200, '.');
  for (int i = 0; i < kLines; ++i)
    ASSERT_TRUE(cat->SendLine(std::to_string(i) + filler));

  std::vector<std::string> received;
  std::function<void(std::string_view)> onLine = [&](std::string_view line) {
    received.emplace_back(line);
    const std::string given(line);
    if (received.size() % 100 == 1)
    {
      pollfd output{cat->OutputDescriptor(), POLLIN, 0};
      poll(&output, 1, 10);
      EXPECT_TRUE(cat->Service(onLine));
    }
    EXPECT_EQ(line, given);
  };
  ServiceUntil(*cat, received, kLines, onLine);
  ASSERT_EQ(received.size(), size_t(kLines));
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(received[size_t(i)].substr(0, received[size_t(i)].find('.')), std::to_string(i));
  cat.reset();
  EXPECT_TRUE(NothingLeftBeyond(before));
}

TEST(HelperProcess, ProgramThatLeavesTooMuchUnreadIsGivenUpAndEnded)
{
  Watchdog watchdog;
  constexpr size_t kBound = 1u << 20;
  std::string error;
  const Held before = HeldNow();
  std::unique_ptr<HelperProcess> sleeper =
    HelperProcess::Start("/bin/sleep", {"600"}, {kBound, 1u << 20, 2000ms}, nullptr, error);
  ASSERT_TRUE(sleeper) << error;
  const std::string line(999, '.');
  size_t sent = 0;
  while (sleeper->SendLine(line))
    sent += line.size() + 1;
  // Taken: the bound, and what the pipe held besides.
  EXPECT_GE(sent, kBound);
  EXPECT_LE(sent, kBound + (1u << 20));
  EXPECT_EQ(sleeper->Trouble(), "left more than 1048576 bytes of its input unread");
  EXPECT_FALSE(sleeper->SendLine(line));

  // Asked to end, sleep ends, and is reaped beside the calls that go on.
  EXPECT_TRUE(Eventually([&] {
    EXPECT_FALSE(sleeper->Service([](std::string_view) { FAIL() << "no line is read from a program given up"; }));
    return !HeldNow().children;
  })) << "sleep was not reaped";
  sleeper.reset();
  EXPECT_TRUE(NothingLeftBeyond(before));
}

// Runs `script`, which first writes its number and that of a process it
// started, if it did.
struct Started
{
  std::unique_ptr<HelperProcess> program;
  pid_t pid = 0;
  pid_t started = 0;
};

Started StartScript(const char* script, std::chrono::milliseconds endingTime, const void* owner)
{
  Started started;
  std::string error;
  started.program =
    HelperProcess::Start("/bin/sh", {"-c", script}, {1u << 20, 1u << 20, endingTime}, owner, error);
  EXPECT_TRUE(started.program) << error;
  if (!started.program)
    return started;
  std::string numbers;
  while (numbers.empty() && started.program->Service([&](std::string_view line) { numbers = line; }))
  {
    pollfd output{started.program->OutputDescriptor(), POLLIN, 0};
    poll(&output, 1, 10);
  }
  std::istringstream(numbers) >> started.pid >> started.started;
  EXPECT_GT(started.pid, 0) << numbers;
  return started;
}

// Ignores the end of its input and SIGTERM, as does what it starts in its
// process group.
constexpr const char* kIgnoresTheEnd = "trap '' TERM; sleep 600 & echo $$ $!; while :; do sleep 0.1; done";

TEST(HelperProcess, ProgramThatIgnoresTheEndIsKilledWithItsGroupWhenItsTimeIsUp)
{
  Watchdog watchdog;
  const Held before = HeldNow();
  Started stubborn = StartScript(kIgnoresTheEnd, 300ms, nullptr);
  ASSERT_TRUE(stubborn.program);
  stubborn.program.reset();
  EXPECT_TRUE(NothingLeftBeyond(before));
  EXPECT_TRUE(Eventually([&] { return Ended(stubborn.started); })) << "what it started outlived it";
}

// Its owner's end does not wait for a program's time to be up; the
// programs of other owners keep theirs.
TEST(HelperProcess, OwnersEndKillsWhatItHandedOverAtOnce)
{
  Watchdog watchdog;
  const Held before = HeldNow();
  const int owner = 0, other = 0;
  Started mine = StartScript(kIgnoresTheEnd, 600s, &owner);
  Started others = StartScript(kIgnoresTheEnd, 600s, &other);
  ASSERT_TRUE(mine.program && others.program);
  mine.program.reset();
  others.program.reset();
  process_reaper::KillAllOf(&owner);
  EXPECT_TRUE(Eventually([&] { return Ended(mine.pid) && Ended(mine.started); }))
    << "the owner's program was not killed";
  EXPECT_FALSE(Ended(others.pid)) << "another owner's program was killed";

  process_reaper::KillAllOf(&other);
  EXPECT_TRUE(NothingLeftBeyond(before));
  EXPECT_TRUE(Eventually([&] { return Ended(others.started); }));
}

// Some hosts reap every child of their process themselves, ours too, and
// may do so before the editor closes.
TEST(HelperProcess, ProgramThatTheHostReapedIsLeftToIt)
{
  Watchdog watchdog;
  const Held before = HeldNow();
  Started reaped = StartScript("echo $$; exec sleep 600", 600s, nullptr);
  ASSERT_TRUE(reaped.program);
  kill(reaped.pid, SIGKILL);
  ASSERT_EQ(waitpid(reaped.pid, nullptr, 0), reaped.pid);
  reaped.program.reset();
  EXPECT_TRUE(NothingLeftBeyond(before));
}

} // namespace
