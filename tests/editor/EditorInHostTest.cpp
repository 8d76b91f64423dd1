// The editor inside a host window of ours on a real X server: the page the
// web-view helper shows, clicks on it, typing into it (where the host hands
// over a plain window and where it embeds by XEmbed), host automation, the
// resize handle, repeated openings while audio runs, that nothing of the
// editor outlives its closing, and what happens where no page can be shown.
// Every test runs for the VST3 view and the VST 2.4 editor.
#include "EditorHosts.h"
#include "HeldTime.h"
#include "ModuleCopy.h"
#include "PageDialogs.h"
#include "PageLandmarks.h"
#include "PageWaits.h"
#include "ProcessChecks.h"
#include "StderrCapture.h"
#include "XEmbedEmbedder.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using editorhost::Screenshot;

// Long enough for a loaded machine, where a core may stall for more than
// half a minute; nothing here measures speed.
constexpr auto kPatience = 120s;

// More points of the page at its opening size (PageLandmarks.h has those
// that tell whether it shows).
constexpr int kBypassX = 522, kBypassY = 517;              // the Bypass switch
constexpr int kLoadX = 245, kLoadY = 565;                  // the LOAD button
constexpr int kSaveX = 317, kSaveY = 565;                  // the SAVE button
constexpr int kHandleX = 785, kHandleY = 585;              // the resize handle
constexpr int kThresholdX = 108, kThresholdY = 141;        // the threshold knob's centre

constexpr Box kCompressionKnob{216, 95, 104, 100};

bool SameIn(const Screenshot& a, const Screenshot& b, const Box& box)
{
  return Crop(a, box).pixels == Crop(b, box).pixels;
}

class EditorInHost : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override { host = MakeEditorHost(GetParam()); }

  Screenshot Shot() { return host->window.Capture(); }

  // Runs the host until its window shows what `wanted` looks for.
  bool RunUntilShown(const std::function<bool(const Screenshot&)>& wanted)
  {
    return test::RunUntilShown(*host, wanted, kPatience);
  }

  void OpenAndWaitForThePage()
  {
    ASSERT_TRUE(host->Open());
    ASSERT_TRUE(RunUntilShown(ShowsPage)) << "the page never showed";
  }

  // Clicks the button that opens a preset dialog, and returns once the
  // dialog takes keys, the focus on its close button (PageDialogs.h).
  void OpenDialogTakingKeys(int buttonX, int buttonY, int dialogBottom)
  {
    host->window.Click(buttonX, buttonY);
    ASSERT_TRUE(RunUntilShown([&](const Screenshot& shot) { return ShowsDialog(shot, dialogBottom); }))
      << "the dialog never showed";
    ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.EditorHasFocus(); }, kPatience))
      << "a click into the page left the keyboard with the host";
    ASSERT_TRUE(ShiftTabToTheCloseButton()) << "the dialog never took the keyboard";
  }

  // Whether Shift+Tab brought the focus to an open dialog's close button,
  // whose focus ring then shows (PageDialogs.h).
  bool ShiftTabToTheCloseButton()
  {
    const auto waitUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
      return host->runLoop.RunUntil(done, limit);
    };
    return WaitUntilDialogTakesKeys([&] { return Shot(); }, [&] { host->window.TypeShiftTab(); }, waitUntil,
                                    kPatience);
  }

  std::unique_ptr<EditorHost> host;
};

TEST_P(EditorInHost, ShowsThePageInTheHostWindow)
{
  EXPECT_EQ(host->EditorSize(), std::make_pair(800, 600));
  const auto opened = std::chrono::steady_clock::now();
  OpenAndWaitForThePage();
  const auto firstPaint = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opened);
  std::printf("[ figure   ] %s: from opening the editor to the page's first paint: %lld ms\n", GetParam(),
              static_cast<long long>(firstPaint.count()));
  RecordProperty("first_paint_ms", std::to_string(firstPaint.count()));

  const Screenshot shot = Shot();
  EXPECT_EQ(shot.width, 800);
  EXPECT_EQ(shot.height, 600);
  EXPECT_TRUE(shot.Save((std::string(TAVREL_SCREENSHOT_DIR) + "/editor-" + GetParam() + ".ppm").c_str()));
}

// The page sends value changes only; the host hears each one.
TEST_P(EditorInHost, ClickOnASwitchSetsTheParameterAndTellsTheHost)
{
  OpenAndWaitForThePage();
  ASSERT_EQ(host->Value(kParamBypass), 0.0);
  host->window.Click(kBypassX, kBypassY);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->Value(kParamBypass) == 1.0; }, kPatience));
  EXPECT_EQ(host->ToldValues(kParamBypass), std::vector<double>{1.0});
  EXPECT_TRUE(host->ToldValues(kParamThreshold).empty());
}

TEST_P(EditorInHost, HostAutomationOfTheThresholdMovesItsKnob)
{
  OpenAndWaitForThePage();
  const Screenshot before = Shot();
  host->Automate(kParamThreshold, 0.0);
  ASSERT_TRUE(RunUntilShown([&](const Screenshot& now) { return !SameIn(before, now, kThresholdKnob); }));
  EXPECT_TRUE(SameIn(before, Shot(), kCompressionKnob));
  EXPECT_TRUE(host->ToldValues(kParamThreshold).empty()) << "the page does not send the host's value back";
}

// Dragging the handle to x = 900 keeps the page's aspect ratio: 900 by 675.
TEST_P(EditorInHost, DraggingTheResizeHandleResizesTheHostWindow)
{
  OpenAndWaitForThePage();
  host->window.Drag(kHandleX, kHandleY, 900, 650, 10);
  ASSERT_TRUE(host->runLoop.RunUntil(
    [&] {
      const auto requests = host->ResizeRequests();
      return !requests.empty() && requests.back() == std::make_pair(900, 675);
    },
    kPatience));
  int width = 0, height = 0;
  host->window.Size(width, height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 675);
  EXPECT_TRUE(RunUntilShown([](const Screenshot& shot) { return shot.At(895, 670) == kAccent; }))
    << "the page fills the new size, its handle in the new corner";
}

// Most hosts hand over a plain window and keep the keyboard focus on a window
// of their own. A click into the page brings the keys there, a click on the
// host takes them back, and opening the editor takes nothing.
TEST_P(EditorInHost, TypedPresetNameIsSavedAndListed)
{
  const auto preset = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "TavrelT510" / "Warm Bus.fxp";
  std::filesystem::remove(preset);
  OpenAndWaitForThePage();
  EXPECT_TRUE(host->window.HostHasFocus()) << "opening the editor took the keyboard focus";

  host->Automate(kParamThreshold, 0.25);
  ASSERT_NO_FATAL_FAILURE(OpenDialogTakingKeys(kSaveX, kSaveY, kSaveDialogBottom));
  host->window.Click(kNameFieldX, kNameFieldY);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.EditorHasFocus(); }, kPatience));
  // On to the Save button and press it: keys reach the page in order,
  // where a click could overtake the last of them.
  host->window.Type("Warm Bus\t\n");
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return std::filesystem::exists(preset); }, kPatience));
  EXPECT_GT(std::filesystem::file_size(preset), 72u);

  // Listed: after the host moves the threshold, choosing the preset in Load
  // Preset (from the close button on to the list, then its first letter)
  // brings the saved threshold back.
  host->Automate(kParamThreshold, 0.75);
  ASSERT_TRUE(RunUntilShown(ShowsPage));
  ASSERT_NO_FATAL_FAILURE(OpenDialogTakingKeys(kLoadX, kLoadY, kLoadDialogBottom));
  host->window.Type("\tW");
  EXPECT_TRUE(host->runLoop.RunUntil([&] { return std::abs(host->Value(kParamThreshold) - 0.25) < 1e-6; }, kPatience));
  EXPECT_EQ(host->window.TypedIntoHost(), "");

  host->window.ClickHost();
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.HostHasFocus(); }, kPatience))
    << "the host never got its keyboard back";
  host->window.Type("k");
  EXPECT_TRUE(host->runLoop.RunUntil([&] { return host->window.TypedIntoHost() == "k"; }, kPatience));

  // So does closing the editor while the page has the keyboard.
  host->window.Click(kPanelX, kPanelY);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.EditorHasFocus(); }, kPatience));
  host->Close();
  EXPECT_TRUE(host->runLoop.RunUntil([&] { return host->window.HostHasFocus(); }, kPatience));
}

// An XEmbed embedder hands on only the keys its host leaves over (a GTK
// host's shortcuts come first), so a click into the page takes the X input
// focus there too, the typed name arrives whole and no key reaches the host,
// and a click on the host gives the focus back.
TEST_P(EditorInHost, TypedPresetNameReachesThePageThroughAnXEmbedEmbedder)
{
  const auto preset = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "TavrelT510" / "Warm Bus.fxp";
  std::filesystem::remove(preset);
  editorhost::XEmbedEmbedder embedder(host->window);
  OpenAndWaitForThePage();
  ASSERT_TRUE(embedder.Embedded());
  EXPECT_TRUE(host->window.HostHasFocus()) << "opening the editor took the keyboard focus";

  ASSERT_NO_FATAL_FAILURE(OpenDialogTakingKeys(kSaveX, kSaveY, kSaveDialogBottom));
  host->window.Click(kNameFieldX, kNameFieldY);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.EditorHasFocus(); }, kPatience));
  host->window.Type("Warm Bus\t\n");
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return std::filesystem::exists(preset); }, kPatience));
  EXPECT_EQ(host->window.TypedIntoHost(), "");

  host->window.ClickHost();
  EXPECT_TRUE(host->runLoop.RunUntil([&] { return host->window.HostHasFocus(); }, kPatience))
    << "the host never got its keyboard back";
}

// A GTK host that presents its window where no window manager runs gives
// the keyboard focus to its top-level window, which holds the page's. With
// the pointer resting on the page, what is typed still goes there, so the
// page goes on showing that it has the keyboard: the focus ring follows the
// keys, and a name typed then is saved whole, with nothing for the host.
TEST_P(EditorInHost, PageUnderThePointerKeepsShowingTheKeysWhenTheHostFocusesItsWindow)
{
  const auto preset = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "TavrelT510" / "Top Level.fxp";
  std::filesystem::remove(preset);
  OpenAndWaitForThePage();
  // The pointer stays on the SAVE button from here on.
  ASSERT_NO_FATAL_FAILURE(OpenDialogTakingKeys(kSaveX, kSaveY, kSaveDialogBottom));
  host->window.FocusTopLevel();

  // On to the name field, which takes the ring off the close button, and back.
  const Screenshot ringed = Crop(Shot(), kDialogCloseButton);
  host->window.Type("\t");
  ASSERT_TRUE(RunUntilShown([&](const Screenshot& shot) { return Crop(shot, kDialogCloseButton).pixels != ringed.pixels; }))
    << "Tab never took the focus off the close button";
  ASSERT_TRUE(ShiftTabToTheCloseButton()) << "the page no longer shows where its keys go";

  host->window.Type("\tTop Level\t\n");
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return std::filesystem::exists(preset); }, kPatience))
    << "no preset \"Top Level\" was saved";
  host->window.HandleEventsAfterSync();
  EXPECT_EQ(host->window.TypedIntoHost(), "");
}

// The page takes the keyboard before anything typed after the click that
// gave it the keyboard is delivered, so keys typed at once after it reach
// the page however soon they follow: after a drag of a knob, and after a
// click into Save Preset's name field, where the name then arrives whole
// and saves the preset. The name's letters and its spaces are what a
// host's dialog takes for its buttons and shortcuts; none reaches the host.
// Each round opens a fresh editor, so the name field starts empty, and
// starts with the keyboard at the host.
TEST_P(EditorInHost, KeysTypedAtOnceAfterAClickReachThePage)
{
  const auto presets = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "TavrelT510";
  for (int round = 0; round < 5; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string name = "a l " + std::to_string(round);
    std::filesystem::remove(presets / (name + ".fxp"));
    host->window.TakeFocus();
    OpenAndWaitForThePage();

    const double threshold = host->Value(kParamThreshold);
    host->window.Drag(kThresholdX, kThresholdY, kThresholdX, kThresholdY + (round % 2 ? -30 : 30), 3);
    host->window.Type("a l ");
    ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->Value(kParamThreshold) != threshold; }, kPatience))
      << "the drag did not move the knob";

    ASSERT_NO_FATAL_FAILURE(OpenDialogTakingKeys(kSaveX, kSaveY, kSaveDialogBottom));
    host->window.ClickHost();
    ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.HostHasFocus(); }, kPatience))
      << "the host never got its keyboard back";
    host->window.Click(kNameFieldX, kNameFieldY);
    host->window.Type((name + "\t\n").c_str());
    // Saved once the page has had every key typed before the last.
    if (!host->runLoop.RunUntil([&] { return std::filesystem::exists(presets / (name + ".fxp")); }, kPatience))
    {
      std::string saved;
      for (const auto& entry : std::filesystem::directory_iterator(presets))
        saved += " \"" + entry.path().filename().string() + "\"";
      Shot().Save((std::string(TAVREL_SCREENSHOT_DIR) + "/typed-name-" + GetParam() + ".ppm").c_str());
      FAIL() << "no preset \"" << name << "\" was saved; the presets are" << saved << "; the host received \""
             << host->window.TypedIntoHost() << "\"";
    }
    host->window.HandleEventsAfterSync();
    EXPECT_EQ(host->window.TypedIntoHost(), "");
    host->Close();
  }
}

// A host that destroys its window before it closes the editor takes the
// helper's window with it, here while the page holds the keyboard and the
// pointer: the helper ends by itself and quietly, with exit status 0, the
// plug-in says nothing of an error, and nothing is left.
TEST_P(EditorInHost, HostThatDestroysItsWindowFirstEndsTheHelperQuietly)
{
  const std::filesystem::path status =
    std::filesystem::temp_directory_path() / ("tavrel-helper-status-" + std::to_string(getpid()));
  std::filesystem::remove(status);
  const ModuleCopy recording(GetParam(), "#!/bin/sh\n'" + BuiltHelperPath(GetParam()) + "' \"$@\"\necho $? >'" +
                                           status.string() + "'\n");
  host = MakeEditorHost(GetParam(), recording.Path());
  OrphansComeHere orphans;
  StderrCapture said;
  OpenAndWaitForThePage();
  // The page holds the keyboard, and the pointer is over it.
  host->window.Click(kPanelX, kPanelY);
  ASSERT_TRUE(host->runLoop.RunUntil([&] { return host->window.EditorHasFocus(); }, kPatience));

  host->window.Destroy();
  EXPECT_TRUE(host->runLoop.RunUntil([] { return ChildProcesses().empty(); }, kPatience))
    << "the helper did not end when its window went: " << Described(ChildProcesses());
  host->Close();
  std::string exitStatus;
  if (std::ifstream file(status); file)
    std::getline(file, exitStatus);
  std::filesystem::remove(status);
  EXPECT_EQ(exitStatus, "0") << "the helper's exit status";
  EXPECT_EQ(said.Restore(), "");
  EXPECT_TRUE(ChildProcesses().empty()) << Described(ChildProcesses());
}

// Also says how long opening holds the host's UI thread (HeldTime.h).
TEST_P(EditorInHost, OpensAndClosesTwentyTimesWhileAudioRuns)
{
  // The module keeps one X connection from its first opening on, for all
  // its editors, until it is unloaded.
  const size_t descriptorsAfterClosing = OpenDescriptors() + 1;
  // Stopped and joined however the test ends, so that a failed assertion
  // fails the test rather than ending the program.
  std::jthread audio([&](std::stop_token stop) {
    std::vector<float> left(512, 0.25f), right(512, -0.25f), outLeft(512), outRight(512);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    while (!stop.stop_requested())
      host->Process(inputs, outputs, 512);
  });

  std::vector<double> openingMs;
  for (int i = 0; i < 20; ++i)
  {
    const editorhost::HeldTime opening;
    ASSERT_TRUE(host->Open());
    openingMs.push_back(std::chrono::duration<double, std::milli>(opening.Now().held).count());
    ASSERT_TRUE(RunUntilShown(ShowsPage)) << "the page never showed";
    ASSERT_EQ(ChildProcesses().size(), 1u) << "one helper per opening";
    if (i == 0)
    {
      // A dialog that the next opening must not show.
      host->window.Click(kLoadX, kLoadY);
      ASSERT_TRUE(RunUntilShown([](const Screenshot& shot) { return !(shot.At(kEdgeX, kEdgeY) == kEdgeGold); }));
    }
    host->Close();
    EXPECT_TRUE(host->runLoop.RunUntil(
      [&] { return ChildProcesses().empty() && OpenDescriptors() == descriptorsAfterClosing; }, kPatience))
      << "opening " << i << " left " << OpenDescriptors() << " descriptors of " << descriptorsAfterClosing << " and\n"
      << Described(ChildProcesses());
  }
  audio.request_stop();
  audio.join();
  std::sort(openingMs.begin(), openingMs.end());
  std::printf("[ figure   ] %s: opening the editor held the host's UI thread for %.1f ms (median), %.1f ms (maximum) "
              "over 20 openings\n",
              GetParam(), (openingMs[9] + openingMs[10]) / 2, openingMs.back());
}

// However the editor ends, nothing of it is left once the helper has had
// its time to end: no process of the web engine still running, none left
// unreaped, none passed on as an orphan. Orphans come to this process here,
// so each one left shows as a child.
TEST_P(EditorInHost, NothingOfTheEditorOutlivesItsClosing)
{
  enum class Ending { Closed, HelperTerminated, WebProcessStuck };
  for (const Ending ending : {Ending::Closed, Ending::HelperTerminated, Ending::WebProcessStuck})
  {
    SCOPED_TRACE(int(ending));
    OrphansComeHere orphans;
    OpenAndWaitForThePage();
    ASSERT_EQ(ChildProcesses().size(), 1u);
    const pid_t helper = ChildProcesses().front();
    if (ending == Ending::HelperTerminated)
    {
      // The plug-in says in a line that its page went away.
      StderrCapture said;
      kill(helper, SIGTERM);
      ASSERT_TRUE(host->runLoop.RunUntil(
        [&] {
          const std::vector<pid_t> children = ChildProcesses();
          return std::find(children.begin(), children.end(), helper) == children.end();
        },
        kPatience));
    }
    if (ending == Ending::WebProcessStuck)
    {
      std::vector<pid_t> engine = ChildProcesses(helper);
      const auto web = std::find_if(engine.begin(), engine.end(), [](pid_t pid) {
        return ProcField(pid, "status", "Name:").find("WebKitWebProces") != std::string::npos;
      });
      ASSERT_NE(web, engine.end()) << Described(engine);
      kill(*web, SIGSTOP);
    }
    host->Close();
    EXPECT_TRUE(host->runLoop.RunUntil([] { return ChildProcesses().empty(); }, kPatience))
      << Described(ChildProcesses());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorInHost, ::testing::Values("vst3", "vst2"));

// Where no page can be shown, the host's editor window stays empty, one
// line says why, and the host and the audio go on as before.
class EditorWithoutPage : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EditorWithoutPage, HostAndAudioGoOnWithOneLineSayingWhy)
{
  enum class Cause { HelperMissing, NoDisplay, HelperDies };
  for (const Cause cause : {Cause::HelperMissing, Cause::NoDisplay, Cause::HelperDies})
  {
    SCOPED_TRACE(int(cause));
    // The analog stages draw their tolerances from the C library's
    // generator, so both instances start it alike.
    std::srand(1);
    const ModuleCopy withoutHelper(GetParam(), "");
    std::unique_ptr<EditorHost> host =
      MakeEditorHost(GetParam(), cause == Cause::HelperMissing ? withoutHelper.Path() : "");
    EXPECT_EQ(host->EditorSize(), std::make_pair(800, 600));

    const std::string display = std::getenv("DISPLAY");
    StderrCapture errors;
    if (cause == Cause::NoDisplay)
      unsetenv("DISPLAY");
    ASSERT_TRUE(host->Open());
    setenv("DISPLAY", display.c_str(), 1);
    if (cause == Cause::HelperDies)
    {
      ASSERT_TRUE(host->runLoop.RunUntil([] { return ChildProcesses().size() == 1; }, kPatience));
      kill(ChildProcesses().front(), SIGKILL);
    }
    const bool said = host->runLoop.RunUntil([&] { return errors.Written(); }, kPatience);
    host->runLoop.RunFor(200ms);
    host->Close();
    const std::string text = errors.Restore();
    EXPECT_TRUE(said);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("TavrelT510: the editor cannot show its page: "), std::string::npos) << text;
    EXPECT_TRUE(host->runLoop.RunUntil([] { return ChildProcesses().empty(); }, kPatience))
      << Described(ChildProcesses());

    std::srand(1);
    std::unique_ptr<EditorHost> untouched = MakeEditorHost(GetParam());
    EXPECT_EQ(Render(*host), Render(*untouched));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorWithoutPage, ::testing::Values("vst3", "vst2"));

} // namespace
} // namespace tavrel::test
