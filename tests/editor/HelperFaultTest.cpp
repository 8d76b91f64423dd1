// A web-view helper that stops, never reads, never reaches its X server, talks
// on after it was told to end, or writes an endless line never holds up the
// host: every call on the host's UI thread returns at once, closing too,
// nothing of ours is left running once the helper has had its time to end, nor
// once the instance has gone, the host's memory stays within the editor's
// bounds, and the audio is what it would have been without an editor. The
// helpers here are real processes in the place where the module looks for its
// own: stand-in scripts, or the real helper stopped or cut off from its
// display. So it is too where the host embeds by XEmbed and looks at the
// editor's window the moment it appears. Every test runs for the VST3 view and
// the VST 2.4 editor.
#include "EditorHosts.h"
#include "ModuleCopy.h"
#include "PageLandmarks.h"
#include "PageWaits.h"
#include "ProcessChecks.h"
#include "StderrCapture.h"
#include "PrivateXServer.h"
#include "XEmbedEmbedder.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using editorhost::Screenshot;

// No call on the host's UI thread waits for the helper, and none holds the
// thread long (HeldTime.h).
constexpr auto kMostUiWait = 50ms;
constexpr auto kMostUiHold = 50ms;
// A host whose X server does not answer waits on it itself; the opening
// waits for it as long as the plug-in's patience with an X server, and
// little more.
constexpr auto kMostUiTimeWithoutXServer = 1000ms + 200ms;
// What the editor may hold for a helper (input it has not read, a line it
// has not finished), with room for this test's own screenshots.
constexpr size_t kMostMemoryGrowth = 24u << 20;
constexpr auto kPatience = kPagePatience;

// The real helper, once it is let go on.
std::string StopsAtStart(const std::string& format)
{
  return "#!/bin/sh\nkill -STOP $$\nexec '" + BuiltHelperPath(format) + "' \"$@\"\n";
}
constexpr const char* kNeverReads = "#!/bin/sh\nexec sleep 600\n";
constexpr const char* kTalksOnAndIgnoresTheEnd =
  "#!/bin/sh\ntrap '' TERM\nwhile :; do echo 'message {}'; sleep 0.5; done\n";
constexpr const char* kEndlessLine = "#!/bin/sh\nhead -c 100000000 /dev/zero | tr '\\000' x\nexec sleep 600\n";

std::vector<editorhost::Rgb> Knob(const Screenshot& shot) { return Crop(shot, kThresholdKnob).pixels; }

double Ms(std::chrono::steady_clock::duration time) { return std::chrono::duration<double, std::milli>(time).count(); }

bool IsStopped(pid_t pid) { return ProcField(pid, "status", "State:").find('T') != std::string::npos; }

// The one helper the editor has started, once it has. What a stand-in
// started and left behind comes to this process too, and may wait here to
// be reaped.
pid_t TheHelper(EditorHost& host)
{
  EXPECT_TRUE(host.runLoop.RunUntil([] { return RunningChildProcesses().size() == 1; }, kPatience));
  const std::vector<pid_t> children = RunningChildProcesses();
  return children.empty() ? 0 : children.front();
}

bool Reaped(pid_t pid)
{
  const std::vector<pid_t> children = ChildProcesses();
  return std::find(children.begin(), children.end(), pid) == children.end();
}

class HelperFault : public ::testing::TestWithParam<const char*>
{
protected:
  // The host with the module whose helper is `standIn` (the real one when
  // empty), opened; the analog stages draw their tolerances from the C
  // library's generator, so every host here starts it alike.
  void Open(const std::string& standIn = "", const char* display = nullptr)
  {
    if (!standIn.empty())
      mModule.emplace(GetParam(), standIn);
    std::srand(1);
    host = MakeEditorHost(GetParam(), mModule ? mModule->Path() : "");
    const std::string ownDisplay = std::getenv("DISPLAY");
    if (display)
      setenv("DISPLAY", display, 1);
    const bool opened = host->Open();
    setenv("DISPLAY", ownDisplay.c_str(), 1);
    ASSERT_TRUE(opened);
  }

  bool RunUntilShown(const std::function<bool(const Screenshot&)>& wanted)
  {
    return test::RunUntilShown(*host, wanted);
  }

  // The helpers have ended, or were killed, and are reaped; what was killed
  // with a helper's group comes here as an orphan, and has ended too. `running`
  // goes on meanwhile.
  testing::AssertionResult NothingLeftOf(const std::vector<pid_t>& helpers, EditorHost& running)
  {
    const auto nothingLeft = [&] {
      return RunningChildProcesses().empty() && std::all_of(helpers.begin(), helpers.end(), Reaped);
    };
    if (running.runLoop.RunUntil(nothingLeft, kPatience))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "left:\n" << Described(ChildProcesses());
  }

  // Runs the host for `time` while it moves the threshold ten times a
  // second, as automation does; the last value is `last`.
  void RunWithAutomation(std::chrono::milliseconds time, double last)
  {
    const auto end = std::chrono::steady_clock::now() + time;
    for (int step = 0; std::chrono::steady_clock::now() < end; ++step)
    {
      host->Automate(kParamThreshold, step % 2 ? 0.25 : 0.75);
      host->runLoop.RunFor(100ms);
    }
    host->Automate(kParamThreshold, last);
    mLastThreshold = last;
  }

  // What every fault must leave true once the editor has closed; where
  // `mostUiTime` is given, calls on the UI thread may wait and hold it that
  // long.
  void CloseAndCheckTheHost(std::optional<std::chrono::milliseconds> mostUiTime = std::nullopt)
  {
    const std::vector<pid_t> helpers = RunningChildProcesses();
    const editorhost::HeldTime::Spent closed = host->Close();
    EXPECT_LT(closed.waited, kMostUiWait) << "closing slept " << Ms(closed.waited) << " ms";
    EXPECT_LT(closed.held, kMostUiHold) << "closing held the UI thread for " << Ms(closed.held) << " ms";
    const editorhost::HeldTime::Spent longest = host->LongestUiCall();
    const auto mostUiWait = mostUiTime.value_or(kMostUiWait);
    const auto mostUiHold = mostUiTime.value_or(kMostUiHold);
    EXPECT_LT(longest.waited, mostUiWait) << longest.waitedIn << " slept " << Ms(longest.waited) << " ms";
    EXPECT_LT(longest.held, mostUiHold) << longest.heldIn << " held the UI thread for " << Ms(longest.held) << " ms";
    EXPECT_TRUE(NothingLeftOf(helpers, *host));
    EXPECT_LT(mMemory.Growth(), kMostMemoryGrowth);

    std::srand(1);
    std::unique_ptr<EditorHost> untouched = MakeEditorHost(GetParam());
    if (mLastThreshold)
    {
      untouched->Automate(kParamThreshold, *mLastThreshold);
      EXPECT_EQ(host->Value(kParamThreshold), untouched->Value(kParamThreshold));
    }
    EXPECT_EQ(Render(*host), Render(*untouched));
  }

  OrphansComeHere mOrphans;
  MemoryPeak mMemory;
  std::optional<ModuleCopy> mModule;
  std::unique_ptr<EditorHost> host;
  std::optional<double> mLastThreshold;
};

TEST_P(HelperFault, NormalOpeningReturnsAtOnce)
{
  Open();
  ASSERT_TRUE(RunUntilShown(ShowsPage));
  RunWithAutomation(1s, 0.5);
  CloseAndCheckTheHost();
}

// A host that embeds by XEmbed and reads the new window's _XEMBED_INFO as
// soon as it hears of it finds it there, with the window not yet mapped,
// once the opening call has returned; the page then shows in that window.
TEST_P(HelperFault, StrictXEmbedHostFindsTheEditorsWindowReadyAtOnce)
{
  std::srand(1);
  host = MakeEditorHost(GetParam());
  editorhost::XEmbedEmbedder embedder(host->window, editorhost::XEmbedEmbedder::Mode::Strict);
  ASSERT_TRUE(host->Open());
  host->window.HandleEventsAfterSync();
  EXPECT_TRUE(embedder.Embedded()) << "no window in the host's window when the opening returned";
  EXPECT_EQ(embedder.Refusal(), "");
  ASSERT_TRUE(RunUntilShown(ShowsPage));
  RunWithAutomation(1s, 0.5);
  CloseAndCheckTheHost();
}

// The page document waits for the helper; once the helper goes on, the page
// shows with the plug-in's values.
TEST_P(HelperFault, HelperStoppedWhileOpeningShowsThePageOnceLetGo)
{
  Open(StopsAtStart(GetParam()));
  const pid_t helper = TheHelper(*host);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return IsStopped(helper); }, kPatience));
  RunWithAutomation(5s, 0.0);
  ASSERT_TRUE(IsStopped(helper));
  kill(helper, SIGCONT);

  // The knob as a plain opening shows the same value.
  std::unique_ptr<EditorHost> reference = MakeEditorHost(GetParam());
  reference->Automate(kParamThreshold, 0.0);
  ASSERT_TRUE(reference->Open());
  const std::optional<Screenshot> plain = RunUntilAtRest(*reference, kThresholdKnob, ShowsPage);
  ASSERT_TRUE(plain) << "a plain opening's knob never came to rest";
  const std::vector<editorhost::Rgb> expected = Knob(*plain);
  reference.reset();
  EXPECT_TRUE(RunUntilShown([&](const Screenshot& shot) { return ShowsPage(shot) && Knob(shot) == expected; }));
  CloseAndCheckTheHost();
}

// Page calls made while the helper is stopped wait for it; once it goes on,
// the page catches up with the host's last value.
TEST_P(HelperFault, HelperStoppedForFortySecondsCatchesUp)
{
  Open();
  const std::optional<Screenshot> opened = RunUntilAtRest(*host, kThresholdKnob, ShowsPage);
  ASSERT_TRUE(opened) << "the knob never came to rest";
  const std::vector<editorhost::Rgb> atDefault = Knob(*opened);
  host->Automate(kParamThreshold, 0.0);
  const std::optional<Screenshot> moved =
    RunUntilAtRest(*host, kThresholdKnob, [&](const Screenshot& shot) { return Knob(shot) != atDefault; });
  ASSERT_TRUE(moved) << "the knob never came to rest at the minimum";
  const std::vector<editorhost::Rgb> atMinimum = Knob(*moved);
  host->Automate(kParamThreshold, 1.0);
  ASSERT_TRUE(RunUntilShown([&](const Screenshot& shot) { return Knob(shot) == atDefault; }));

  const pid_t helper = TheHelper(*host);
  kill(helper, SIGSTOP);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return IsStopped(helper); }, kPatience));
  RunWithAutomation(40s, 0.0);
  kill(helper, SIGCONT);
  EXPECT_TRUE(RunUntilShown([&](const Screenshot& shot) { return Knob(shot) == atMinimum; }));
  CloseAndCheckTheHost();
}

// A helper that never takes its input, whether it does not read it or
// waits for an X server that does not answer, is ended when the editor
// closes. Such a server holds the opening no longer than the plug-in's
// patience with it.
TEST_P(HelperFault, HelperThatNeverReadsIsEndedOnClosing)
{
  {
    SCOPED_TRACE("never reads");
    Open(kNeverReads);
    TheHelper(*host);
    RunWithAutomation(3s, 0.5);
    CloseAndCheckTheHost();
  }
  {
    SCOPED_TRACE("its X server does not answer");
    PrivateXServer stopped(false);
    kill(stopped.Process(), SIGSTOP);
    mModule.reset();
    Open("", stopped.Display().c_str());
    TheHelper(*host);
    RunWithAutomation(3s, 0.5);
    CloseAndCheckTheHost(kMostUiTimeWithoutXServer);
  }
}

// Output from a helper that ignores the end of its input and SIGTERM does
// not stretch its ending time.
TEST_P(HelperFault, HelperThatTalksOnIsKilledWhenItsTimeIsUp)
{
  Open(kTalksOnAndIgnoresTheEnd);
  TheHelper(*host);
  RunWithAutomation(2s, 0.5);
  CloseAndCheckTheHost();
}

// A line longer than any message breaks the helper: it is ended, one line
// says why, and the next opening starts a fresh one.
TEST_P(HelperFault, EndlessLineBreaksTheHelper)
{
  StderrCapture errors;
  Open(kEndlessLine);
  const pid_t helper = TheHelper(*host);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return errors.Written(); }, kPatience));
  EXPECT_TRUE(NothingLeftOf({helper}, *host)) << "the broken helper was not ended and reaped";
  RunWithAutomation(1s, 0.5);
  const std::string text = errors.Restore();
  EXPECT_EQ(text, "TavrelT510: the editor cannot show its page: the web-view helper wrote a line longer than "
                  "1048576 bytes\n");

  host->Close();
  host->Open();
  EXPECT_NE(TheHelper(*host), helper);
  CloseAndCheckTheHost();
}

// An instance destroyed while the helper of its closed editor is still in
// its time to end takes the helper with it. Another instance keeps the
// module loaded.
TEST_P(HelperFault, InstanceGoneWhileItsHelperIsEndingLeavesNothing)
{
  Open(kTalksOnAndIgnoresTheEnd);
  const pid_t helper = TheHelper(*host);
  const std::unique_ptr<EditorHost> keepsTheModule = MakeEditorHost(GetParam(), mModule->Path());
  host->Close();
  host.reset();
  EXPECT_TRUE(NothingLeftOf({helper}, *keepsTheModule));
}

INSTANTIATE_TEST_SUITE_P(Formats, HelperFault, ::testing::Values("vst3", "vst2"));

} // namespace
} // namespace tavrel::test
