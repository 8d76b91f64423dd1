// The open editor at rest and hidden, as a user sees it in a host window of
// ours: the front panel looks exactly as it did before the editor learned to
// rest (a screenshot kept beside these tests), the first frame of the page
// already shows the plug-in's values, the meters follow a steady tone, and a
// host window hidden and shown again shows what the host changed meanwhile.
// Every test runs for the VST3 view and the VST 2.4 editor.
#include "EditorHosts.h"
#include "PageLandmarks.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using editorhost::Rgb;
using editorhost::Screenshot;

constexpr auto kPatience = 30s;
// Long enough for the page to settle after opening: the switches' slides
// and the needle's easing take well under a second.
constexpr auto kSettle = 2s;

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
      kPatience))
      << "the page never showed";
    return first;
  }

  void OpenAndSettle()
  {
    ASSERT_TRUE(host->Open());
    ASSERT_TRUE(host->runLoop.RunUntil([&] { return ShowsPageAt(Shot(), 0, 0); }, kPatience));
    host->runLoop.RunFor(kSettle);
  }

  std::unique_ptr<EditorHost> host;
};

TEST_P(EditorAtRest, FrontPanelLooksAsBefore)
{
  OpenAndSettle();
  const Screenshot panel = Crop(Shot(), kFrontPanel);
  const Screenshot before = FrontPanelAsBefore();
  ASSERT_EQ(panel.width, before.width);
  ASSERT_EQ(panel.height, before.height);
  size_t differing = 0;
  for (size_t i = 0; i < panel.pixels.size(); ++i)
    differing += panel.pixels[i] == before.pixels[i] ? 0 : 1;
  EXPECT_EQ(differing, 0u);
  if (differing)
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
  OpenAndSettle();
  const Screenshot atRest = Shot();
  std::atomic<bool> tone{true};
  std::atomic<bool> playing{true};
  std::thread audio([&] {
    std::vector<float> left(512), right(512), outLeft(512), outRight(512);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (long frame = 0; playing; frame += 512)
    {
      for (int i = 0; i < 512; ++i)
        left[size_t(i)] = right[size_t(i)] =
          tone ? 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(frame + i) / 44100.0)) : 0.0f;
      host->Process(inputs, outputs, 512);
      std::this_thread::sleep_for(10ms);
    }
  });

  std::vector<std::vector<Rgb>> needlePositions;
  host->runLoop.RunUntil(
    [&] {
      std::vector<Rgb> meter = Crop(Shot(), kMeter).pixels;
      if (std::find(needlePositions.begin(), needlePositions.end(), meter) == needlePositions.end())
        needlePositions.push_back(std::move(meter));
      return false;
    },
    1500ms);
  EXPECT_GE(needlePositions.size(), 4u) << "the needle eases over several frames";
  EXPECT_NE(Crop(Shot(), kMeter).pixels, Crop(atRest, kMeter).pixels);
  EXPECT_NE(Shot().At(125, 72), atRest.At(125, 72)) << "the ABOVE lamp lights";

  tone = false;
  EXPECT_TRUE(host->runLoop.RunUntil([&] { return Crop(Shot(), kFrontPanel).pixels == Crop(atRest, kFrontPanel).pixels; },
                                     kPatience));
  playing = false;
  audio.join();
}

// The host hides its window (as Ardour closes a plug-in window) and moves the
// threshold meanwhile; shown again, the page shows the new threshold as a
// fresh opening with it does.
TEST_P(EditorAtRest, HiddenHostWindowShowsWhatChangedMeanwhile)
{
  OpenAndSettle();
  const Screenshot beforeHiding = Shot();
  host->window.SetTopLevelShown(false);
  host->runLoop.RunFor(300ms);
  host->Automate(kParamThreshold, 0.75);
  host->runLoop.RunFor(1500ms);

  const auto shown = std::chrono::steady_clock::now();
  host->window.SetTopLevelShown(true);
  ASSERT_TRUE(host->runLoop.RunUntil(
    [&] {
      const Screenshot now = Shot();
      return ShowsPageAt(now, 0, 0) &&
             Crop(now, kThresholdKnobAndValue).pixels != Crop(beforeHiding, kThresholdKnobAndValue).pixels;
    },
    kPatience));
  const auto current = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
  std::printf("[ figure   ] %s: from showing the host window to the page showing the new threshold: %lld ms\n",
              GetParam(), static_cast<long long>(current.count()));
  host->runLoop.RunFor(kSettle);
  const Screenshot afterShowing = Shot();

  host->Close();
  OpenAndSettle();
  EXPECT_EQ(Crop(afterShowing, kFrontPanel).pixels, Crop(Shot(), kFrontPanel).pixels);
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
  host->runLoop.RunFor(kSettle);
  host->window.SetTopLevelShown(true);
  const Screenshot first = FirstFrameShowingThePage();
  EXPECT_TRUE(ShowsPageAt(first, 0, 0));
  host->runLoop.RunFor(kSettle);
  EXPECT_EQ(Crop(Shot(), kThresholdKnobAndValue).pixels,
            Crop(FrontPanelAsBefore(), InPanel(kThresholdKnobAndValue)).pixels);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorAtRest, ::testing::Values("vst3", "vst2"));

} // namespace
} // namespace tavrel::test
