// Two views of one VST3 instance, as a host makes them when it creates the
// second before it has released the first: the page shows in the view
// attached last, the other shows nothing, and removing either one leaves
// the page following the host in the view still attached. Nothing of the
// editor outlives the last view once its helper has had its time to end.
#include "EditorHosts.h"
#include "PageLandmarks.h"
#include "ProcessChecks.h"
#include "Vst3EditorFrame.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using editorhost::Screenshot;
using editorhost::X11Window;

// Long enough for a loaded machine, where a core may stall for more than
// half a minute; nothing here measures speed.
constexpr auto kPatience = 120s;

TEST(TwoVst3EditorViews, RemovingEitherLeavesThePageFollowingTheHostInTheOther)
{
  for (const bool removeOlder : {true, false})
  {
    SCOPED_TRACE(removeOlder ? "the older view removed first" : "the newer view removed first");
    OrphansComeHere orphans;
    const render::Vst3Module module(BuiltModulePath("vst3"));
    render::Vst3Instance instance(module, 2, 44100.0, 512);
    editorhost::HostRunLoop runLoop;
    // Side by side: each editor is 800 pixels wide.
    X11Window olderWindow(100, 100), newerWindow(100, 100, 900, 0);
    const auto runUntilShown = [&](X11Window& window, const std::function<bool(const Screenshot&)>& wanted) {
      return runLoop.RunUntil([&] { return wanted(window.Capture()); }, kPatience);
    };
    const auto showsNothingOfThePage = [](const Screenshot& shot) { return !ShowsAnyOfThePageAt(shot, 0, 0); };

    auto older = std::make_unique<editorhost::Vst3EditorFrame>(instance.Controller(), olderWindow, runLoop);
    ASSERT_TRUE(runUntilShown(olderWindow, ShowsPage));
    auto newer = std::make_unique<editorhost::Vst3EditorFrame>(instance.Controller(), newerWindow, runLoop);
    ASSERT_TRUE(runUntilShown(newerWindow, ShowsPage));
    EXPECT_TRUE(runUntilShown(olderWindow, showsNothingOfThePage));
    EXPECT_TRUE(runLoop.RunUntil([] { return ChildProcesses().size() == 1; }, kPatience))
      << "one page for the instance, not\n"
      << Described(ChildProcesses());

    (removeOlder ? older : newer).reset();
    X11Window& remaining = removeOlder ? newerWindow : olderWindow;
    ASSERT_TRUE(runUntilShown(remaining, ShowsPage));
    const Screenshot before = remaining.Capture();
    instance.SetParameter(kParamThreshold, 0.0);
    EXPECT_TRUE(runUntilShown(remaining, [&](const Screenshot& now) {
      return Crop(now, kThresholdKnob).pixels != Crop(before, kThresholdKnob).pixels;
    })) << "the remaining window does not follow the host";

    (removeOlder ? newer : older).reset();
    EXPECT_TRUE(runLoop.RunUntil([] { return ChildProcesses().empty(); }, kPatience))
      << Described(ChildProcesses());
  }
}

} // namespace
} // namespace tavrel::test
