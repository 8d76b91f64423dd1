// The editor's one connection to the X server: kept for later openings, it
// ends with the module. Where the server misbehaves, behind a stand-in in
// front of the test host's real one that passes the host's own connection
// on as usual: a server that never answers the editor costs the opening no
// more than the plug-in's patience with it, the editor says in one line why
// it is empty, and nothing of the attempt is left; a server that answers
// late is waited for; and a connection the server has ended is made anew by
// the next opening. Every test runs for the VST3 view and the VST 2.4
// editor.
#include "EditorHosts.h"
#include "EnvironmentVariable.h"
#include "PageLandmarks.h"
#include "ProcessChecks.h"
#include "StderrCapture.h"
#include "XEmbedEmbedder.h"
#include "XServerStandIn.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;

// How long an opening waits for an X server, and a margin for the rest of
// it.
constexpr auto kXServerPatience = 1s;
constexpr auto kMargin = 200ms;
// Well beyond what a server on an idle machine takes, well within the
// plug-in's patience.
constexpr auto kLateAnswer = 300ms;
// Long enough for a loaded machine; nothing here measures speed but the
// opening's bound.
constexpr auto kPatience = 120s;

double Ms(std::chrono::steady_clock::duration time) { return std::chrono::duration<double, std::milli>(time).count(); }

// The display number of the tests' own X server.
std::string RealServer() { return std::string(std::getenv("DISPLAY")).substr(1); }

class EditorXServer : public ::testing::TestWithParam<const char*>
{
protected:
  // The stand-in, and the host on its display, where the editor will find
  // it too.
  void MakeHost(XServerStandIn::Later later, std::chrono::milliseconds delay = 0ms)
  {
    standIn.emplace(RealServer(), later, delay);
    mDisplay.emplace("DISPLAY", standIn->Display());
    std::srand(1);
    host = MakeEditorHost(GetParam());
  }

  bool OpensWithItsWindowAndPage()
  {
    editorhost::XEmbedEmbedder embedder(host->window, editorhost::XEmbedEmbedder::Mode::Strict);
    if (!host->Open())
      return false;
    host->window.HandleEventsAfterSync();
    EXPECT_TRUE(embedder.Embedded()) << "no window in the host's window when the opening returned";
    EXPECT_EQ(embedder.Refusal(), "");
    const bool shown = host->runLoop.RunUntil([&] { return ShowsPage(host->window.Capture()); }, kPatience);
    EXPECT_TRUE(shown) << "the page never showed";
    return shown;
  }

  // The host goes before its server.
  std::optional<XServerStandIn> standIn;
  std::optional<EnvironmentVariable> mDisplay;
  std::unique_ptr<EditorHost> host;
};

TEST_P(EditorXServer, ConnectionKeptForLaterOpeningsEndsWithTheModule)
{
  const size_t descriptors = OpenDescriptors();
  host = MakeEditorHost(GetParam());
  for (int opening = 0; opening < 2; ++opening)
  {
    ASSERT_TRUE(host->Open());
    ASSERT_TRUE(host->runLoop.RunUntil([&] { return ShowsPage(host->window.Capture()); }, kPatience))
      << "the page never showed";
    host->Close();
  }
  host.reset();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// The helper, started as where no window of the editor's own can be made,
// waits on the server in its own process.
TEST_P(EditorXServer, ServerThatNeverAnswersTheEditorCostsTheOpeningItsPatienceAndLeavesNothing)
{
  MakeHost(XServerStandIn::Later::Stall);
  StderrCapture errors;
  const size_t threads = Threads();
  const size_t descriptors = OpenDescriptors();

  ASSERT_TRUE(host->Open());
  EXPECT_EQ(Threads(), threads) << "a thread of the opening is left";
  const editorhost::HeldTime::Spent opening = host->LongestUiCall();
  EXPECT_LT(opening.held, kXServerPatience + kMargin) << opening.heldIn << " held " << Ms(opening.held) << " ms";
  host->Automate(kParamThreshold, 0.25);
  host->Close();
  EXPECT_TRUE(host->runLoop.RunUntil(
    [&] { return ChildProcesses().empty() && Threads() == threads && OpenDescriptors() == descriptors; }, kPatience))
    << "left: " << long(Threads()) - long(threads) << " threads, " << long(OpenDescriptors()) - long(descriptors)
    << " descriptors, and\n"
    << Described(ChildProcesses());
  EXPECT_EQ(errors.Restore(), "TavrelT510: the editor cannot show its page: the X server of display \"" +
                                standIn->Display() + "\" did not answer within 1 s\n");
}

TEST_P(EditorXServer, ServerThatAnswersLateGetsTheEditorsWindowAndPage)
{
  MakeHost(XServerStandIn::Later::AnswerLate, kLateAnswer);
  EXPECT_TRUE(OpensWithItsWindowAndPage());
}

TEST_P(EditorXServer, ConnectionTheServerEndedIsMadeAnewByTheNextOpening)
{
  MakeHost(XServerStandIn::Later::AnswerLate);
  ASSERT_TRUE(OpensWithItsWindowAndPage());
  standIn->EndLaterConnections();
  host->Close();
  EXPECT_TRUE(OpensWithItsWindowAndPage());
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorXServer, ::testing::Values("vst3", "vst2"));

} // namespace
} // namespace tavrel::test
