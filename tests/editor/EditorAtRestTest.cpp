// The open editor at rest and hidden, as a user sees it in a host window of
// ours: the front panel looks exactly as it did before the editor learned to
// rest (a screenshot kept beside these tests), the first frame of the page
// already shows the plug-in's values, the meters follow a steady tone, and a
// host window hidden and shown again shows what the host changed meanwhile.
// Every test runs for the VST3 view and the VST 2.4 editor.
#include "EditorHosts.h"
#include "PageLandmarks.h"
#include "PageWaits.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using editorhost::Rgb;
using editorhost::Screenshot;

// The threshold the host sets before opening; its knob and value box differ
// from those of the default threshold.
constexpr double kThreshold = 0.25;

// The black panel with its gold edges, as the page shows it at 800 by 600.
constexpr Box kFrontPanel{8, 8, 784, 355};
constexpr Box kThresholdKnobAndValue{62, 95, 92, 145};
constexpr Box kMeter{520, 86, 216, 132};

// Where a box of the page lies in a picture of the front panel alone.
Box InPanel(const Box& box) { return {box.x - kFrontPanel.x, box.y - kFrontPanel.y, box.width, box.height}; }

// A binary PPM file as Screenshot::Save writes it.
Screenshot ReadPpm(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Screenshot shot;
  int maximum = 0;
  in >> magic >> shot.width >> shot.height >> maximum;
  in.get();
  shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
  in.read(reinterpret_cast<char*>(shot.pixels.data()), std::streamsize(shot.pixels.size() * sizeof(Rgb)));
  if (magic != "P6" || maximum != 255 || !in)
    ADD_FAILURE() << "cannot read " << path;
  return shot;
}

// The front panel at rest, taken before the page and its helper were made to
// rest: threshold at kThreshold, silence after a reset, everything else at
// its default.
Screenshot FrontPanelAsBefore() { return ReadPpm(TAVREL_FRONT_PANEL_AT_REST); }

class EditorAtRest : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    host = MakeEditorHost(GetParam());
    host->Automate(kParamThreshold, kThreshold);
  }

  Screenshot Shot() { return host->window.Capture(); }

  // Looks at every frame until one shows any of the page.
  Screenshot FirstFrameShowingThePage()
  {
    Screenshot first;
    EXPECT_TRUE(host->runLoop.RunUntil(
      [&] {
        first = Shot();
        return ShowsAnyOfThePageAt(first, 0, 0);
      },
      kPagePatience))
      << "the page never showed";
    return first;
  }

  // Opens the editor and runs the host until the front panel has come to
  // rest; the picture then.
  void OpenUntilAtRest(Screenshot& atRest)
  {
    ASSERT_TRUE(host->Open());
    const std::optional<Screenshot> shot = RunUntilAtRest(*host, kFrontPanel, ShowsPage);
    ASSERT_TRUE(shot) << "the page never came to rest";
    atRest = *shot;
  }

  std::unique_ptr<EditorHost> host;
};

// However long the page takes to settle, it settles on the picture kept
// beside these tests.
TEST_P(EditorAtRest, FrontPanelLooksAsBefore)
{
  ASSERT_TRUE(host->Open());
  const Screenshot before = FrontPanelAsBefore();
  Screenshot panel;
  const bool asBefore = RunUntilAtRest(*host, kFrontPanel, [&](const Screenshot& shot) {
                          panel = Crop(shot, kFrontPanel);
                          return panel.pixels == before.pixels;
                        }).has_value();
  ASSERT_EQ(panel.width, before.width) << "the page never came to rest";
  ASSERT_EQ(panel.height, before.height);
  size_t differing = 0;
  for (size_t i = 0; i < panel.pixels.size(); ++i)
    differing += panel.pixels[i] == before.pixels[i] ? 0 : 1;
  EXPECT_TRUE(asBefore) << "the page came to rest with " << differing << " pixels of the front panel unlike before";
  if (!asBefore)
    panel.Save((std::string(TAVREL_SCREENSHOT_DIR) + "/front-panel-" + GetParam() + ".ppm").c_str());
}

// Every frame from the opening on is looked at: the first one that shows any
// of the page already shows the threshold the host set, as the page at rest
// does.
TEST_P(EditorAtRest, FirstVisibleFrameShowsTheValuesSetBeforeOpening)
{
  ASSERT_TRUE(host->Open());
  const Screenshot first = FirstFrameShowingThePage();
  const Screenshot before = FrontPanelAsBefore();
  EXPECT_EQ(Crop(first, kThresholdKnobAndValue).pixels, Crop(before, InPanel(kThresholdKnobAndValue)).pixels);
  EXPECT_EQ(Crop(first, kFrontPanel).pixels, before.pixels);
}

// A steady tone far above the threshold, with some ratio: the needle eases over to the gain
// reduction through several positions, and once the tone has stopped and the
// compressor has let go, the panel is back at rest to the last pixel.
TEST_P(EditorAtRest, MetersFollowASteadyToneAndComeBackToRest)
{
  host->Automate(kParamRatio, 0.5);
  Screenshot atRest;
  ASSERT_NO_FATAL_FAILURE(OpenUntilAtRest(atRest));
  std::atomic<bool> tone{true};
  // Stopped and joined however the test ends, so that a failed assertion
  // fails the test rather than ending the program.
  std::jthread audio([&](std::stop_token playing) {
    std::vector<float> left(512), right(512), outLeft(512), outRight(512);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (long frame = 0; !playing.stop_requested(); frame += 512)
    {
      for (int i = 0; i < 512; ++i)
        left[size_t(i)] = right[size_t(i)] =
          tone ? 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(frame + i) / 44100.0)) : 0.0f;
      host->Process(inputs, outputs, 512);
      std::this_thread::sleep_for(10ms);
    }
  });

  std::vector<std::vector<Rgb>> needlePositions;
  const auto aboveLampLit = [&](const Screenshot& shot) { return !(shot.At(125, 72) == atRest.At(125, 72)); };
  EXPECT_TRUE(RunUntilShown(*host, [&](const Screenshot& shot) {
    std::vector<Rgb> meter = Crop(shot, kMeter).pixels;
    if (std::find(needlePositions.begin(), needlePositions.end(), meter) == needlePositions.end())
      needlePositions.push_back(std::move(meter));
    return needlePositions.size() >= 4;
  })) << "the needle did not ease over several frames";
  EXPECT_TRUE(RunUntilShown(*host, [&](const Screenshot& shot) {
    return aboveLampLit(shot) && Crop(shot, kMeter).pixels != Crop(atRest, kMeter).pixels;
  })) << "the ABOVE lamp never lit with the needle off its rest";

  tone = false;
  EXPECT_TRUE(RunUntilShown(
    *host, [&](const Screenshot& shot) { return Crop(shot, kFrontPanel).pixels == Crop(atRest, kFrontPanel).pixels; }))
    << "the panel never came back to rest";
}

// The host hides its window (as Ardour closes a plug-in window) and moves the
// threshold meanwhile; shown again, the page shows the new threshold as a
// fresh opening with it does.
TEST_P(EditorAtRest, HiddenHostWindowShowsWhatChangedMeanwhile)
{
  Screenshot beforeHiding;
  ASSERT_NO_FATAL_FAILURE(OpenUntilAtRest(beforeHiding));
  // The host goes on with its window hidden, before and after the change.
  host->window.SetTopLevelShown(false);
  host->runLoop.RunFor(300ms);
  host->Automate(kParamThreshold, 0.75);
  host->runLoop.RunFor(1500ms);

  // A fresh opening with the new threshold, in a window of its own where
  // the hidden one stays.
  Screenshot fresh;
  {
    std::unique_ptr<EditorHost> reference = MakeEditorHost(GetParam());
    reference->Automate(kParamThreshold, 0.75);
    ASSERT_TRUE(reference->Open());
    const std::optional<Screenshot> shot = RunUntilAtRest(*reference, kFrontPanel, ShowsPage);
    ASSERT_TRUE(shot) << "a fresh opening with the new threshold never came to rest";
    fresh = *shot;
  }

  const auto shown = std::chrono::steady_clock::now();
  host->window.SetTopLevelShown(true);
  ASSERT_TRUE(RunUntilShown(*host, [&](const Screenshot& now) {
    return ShowsPage(now) &&
           Crop(now, kThresholdKnobAndValue).pixels != Crop(beforeHiding, kThresholdKnobAndValue).pixels;
  })) << "shown again, the page never showed a new threshold";
  const auto current = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
  std::printf("[ figure   ] %s: from showing the host window to the page showing the new threshold: %lld ms\n",
              GetParam(), static_cast<long long>(current.count()));
  Screenshot last;
  const bool asFresh = RunUntilAtRest(*host, kFrontPanel, [&](const Screenshot& shot) {
                         last = shot;
                         return LooksTheSame(Crop(shot, kFrontPanel), Crop(fresh, kFrontPanel));
                       }).has_value();
  EXPECT_TRUE(asFresh) << "shown again, the page never came to rest as a fresh opening with the new threshold shows it";
  if (!asFresh && last.width > 0)
  {
    const std::string stem = std::string(TAVREL_SCREENSHOT_DIR) + "/shown-again-" + GetParam();
    last.Save((stem + ".ppm").c_str());
    fresh.Save((stem + "-fresh.ppm").c_str());
  }
}

// A host that opens the editor in a window it shows only later (as a
// dialog box is shown once it is laid out): the page loads meanwhile, the
// first frame of it that shows already holds the plug-in's values (the
// COMP. ON/OFF switch lit, which the page shows only once it has them), and
// the threshold set before opening shows.
TEST_P(EditorAtRest, OpenedInAHiddenWindowShowsThePageOnceShown)
{
  host->window.SetTopLevelShown(false);
  ASSERT_TRUE(host->Open());
  // How long the host keeps the window hidden; the page usually loads
  // meanwhile, and the first frame shown holds the values either way.
  host->runLoop.RunFor(2s);
  host->window.SetTopLevelShown(true);
  const Screenshot first = FirstFrameShowingThePage();
  EXPECT_TRUE(ShowsPageAt(first, 0, 0));
  const Screenshot before = FrontPanelAsBefore();
  EXPECT_TRUE(RunUntilAtRest(*host, kThresholdKnobAndValue, [&](const Screenshot& shot) {
    return Crop(shot, kThresholdKnobAndValue).pixels == Crop(before, InPanel(kThresholdKnobAndValue)).pixels;
  })) << "the threshold set before opening never showed at rest";
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorAtRest, ::testing::Values("vst3", "vst2"));

} // namespace
} // namespace tavrel::test
