// The pipes to a program of ours never hold the caller: what the program
// has not read yet waits in a queue, in order, up to a bound past which the
// program is given up and ended. Each line it writes is handed over once,
// even to a caller that reads again from inside the handing over.
#include "iplug/editor/HelperProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using iplug::HelperProcess;

// If a call waited on its program, the test would hang; this ends it, long
// after a loaded machine would have finished.
class Watchdog
{
public:
  Watchdog() { alarm(300); }
  ~Watchdog() { alarm(0); }
};

bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

std::unique_ptr<HelperProcess> StartCat()
{
  std::string error;
  std::unique_ptr<HelperProcess> cat = HelperProcess::Start("/bin/cat", {}, {64u << 20, 1u << 20, 2000ms}, error);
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
  std::unique_ptr<HelperProcess> cat = HelperProcess::Start("/bin/cat", {}, {64u << 20, 1u << 20, 2000ms}, error);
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
  EXPECT_TRUE(NoChildLeft());
}

TEST(HelperProcess, EmptyTextIsNothingToSend)
{
  Watchdog watchdog;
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
}

// A host may run its event loop inside a callback of ours (for instance
// while it resizes the editor at the page's request), and so service the
// program again from inside the handing over of a line. Every line still
// arrives once, in order, and the text a callback was given stays intact
// across the nested reads.
TEST(HelperProcess, LinesReadFromInsideTheHandingOverArriveOnce)
{
  Watchdog watchdog;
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
}

TEST(HelperProcess, ProgramThatLeavesTooMuchUnreadIsGivenUpAndEnded)
{
  Watchdog watchdog;
  constexpr size_t kBound = 1u << 20;
  std::string error;
  std::unique_ptr<HelperProcess> sleeper =
    HelperProcess::Start("/bin/sleep", {"600"}, {kBound, 1u << 20, 2000ms}, error);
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

  // Asked to end, sleep ends; the next calls reap it without waiting.
  while (!NoChildLeft())
  {
    EXPECT_FALSE(sleeper->Service([](std::string_view) { FAIL() << "no line is read from a program given up"; }));
    usleep(5000);
  }
}

} // namespace
