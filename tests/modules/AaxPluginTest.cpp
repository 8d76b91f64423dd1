/*
 * Exercises TavrelT510's AAX glue directly, without loading the module. Each test builds an
 * instance through MakePlugin and checks one path. Those paths are the view interface, page
 * resizes to the host's view container, host values queued for the page, plug-in changes and
 * gestures sent to the controller, the track-name notification, and the rates taken at
 * initialisation. TestController and TestViewContainer record what the plug-in sends, so each test
 * compares the records.
 */
#include "AaxTestHost.h"
#include "core/TavrelT510.h"
#include "iplug/editor/PlatformWebView.h"
#include "sdk/aax/AaxTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrel::test {
namespace {

using namespace aaxlite;

// Uses EXPECT rather than ASSERT, so the instance is still returned when Initialize fails.
std::unique_ptr<TavrelT510> MakePlugin(TestController& controller)
{
  std::unique_ptr<TavrelT510> plugin(CreatePluginInstance(iplug::InstanceInfo{}));
  EXPECT_EQ(plugin->Initialize(&controller), AAX_SUCCESS);
  return plugin;
}

TEST(AaxPlugin, TheViewInterfaceIsTheSameMemberOnEveryCall)
{
  TestController controller;
  auto plugin = MakePlugin(controller);
  iplug::IPlugAAXView_Interface* view = plugin->ProvideAaxViewInterface();
  EXPECT_EQ(view, &plugin->aaxViewInterface);
  EXPECT_EQ(plugin->ProvideAaxViewInterface(), view);
  // No container exists until an editor hands one over.
  EXPECT_EQ(view->GetViewContainer(), nullptr);
}

// The page's resize reaches the host's container once per new size, and
// only while the host shows the editor.
TEST(AaxPlugin, PageResizesGoToTheHostsViewContainer)
{
  TestController controller;
  auto plugin = MakePlugin(controller);
  std::unique_ptr<IEffectGUI> editor(iplug::IPlugAAX::CreateEditor());
  ASSERT_EQ(editor->Initialize(plugin.get()), AAX_SUCCESS);
  TestViewContainer container;
  ASSERT_EQ(editor->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(plugin->aaxViewInterface.GetViewContainer(), &container);

  plugin->ResizeEditorFromPage(1000, 700);
  // A repeated size is dropped, so {1000, 700} is sent once.
  plugin->ResizeEditorFromPage(1000, 700);
  plugin->ResizeEditorFromPage(800, 600);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1000, 700}, {800, 600}};
  EXPECT_EQ(container.sizes, expected);

  // After the container is cleared, further resizes are not sent anywhere and the recorded sizes
  // stay as they were.
  ASSERT_EQ(editor->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(plugin->aaxViewInterface.GetViewContainer(), nullptr);
  plugin->ResizeEditorFromPage(900, 650);
  EXPECT_EQ(container.sizes, expected);
}

// Keeps the calls the editor evaluates in the page.
class CallLog : public iplug::PlatformWebView
{
public:
  explicit CallLog(std::vector<std::string>& calls) : mCalls(calls) {}
  // Every call but EvaluateJavaScript does nothing, so the log holds only the scripts the editor
  // runs.
  iplug::WebEngine Engine() const override { return iplug::WebEngine::WebView2; }
  void AddScriptToEveryDocument(const std::string&, iplug::ScriptTime) override {}
  void LoadHTML(const char*) override {}
  void EvaluateJavaScript(const std::string& script) override { mCalls.push_back(script); }
  void SetBounds(int, int, int, int) override {}

private:
  std::vector<std::string>& mCalls;
};

// The host's values reach the page at the next idle tick, not at once.
TEST(AaxPlugin, HostAutomationIsQueuedForThePage)
{
  TestController controller;
  auto plugin = MakePlugin(controller);
  std::vector<std::string> calls;
  plugin->OpenEditor(std::make_unique<CallLog>(calls));
  // ID "1" is index 0, which is why the script names parameter 0.
  plugin->UpdateParameterNormalizedValue("1", 0.5);
  EXPECT_TRUE(calls.empty());
  plugin->GetIdleTimer().Tick();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "SPVFD(0, 0.500000)");
}

// The plug-in's own changes and the page's gestures reach the host's
// automation under the parameter's AAX ID.
TEST(AaxPlugin, PluginChangesAndGesturesGoToTheHostsAutomation)
{
  TestController controller;
  auto plugin = MakePlugin(controller);
  plugin->BeginInformHostOfParamChange(kParamOutGain);
  plugin->SetParameterFromPlugin(kParamOutGain, 0.75);
  plugin->EndInformHostOfParamChange(kParamOutGain);
  // kParamOutGain is reported as "3", consistent with the index-plus-one ID rule.
  const std::vector<std::pair<std::string, double>> requests = {{"3", 0.75}};
  EXPECT_EQ(controller.setRequests, requests);
  // Begin and end become a touch and a release around the single set request.
  EXPECT_EQ(controller.gestures, (std::vector<std::string>{"touch 3", "release 3"}));
}

TEST(AaxPlugin, TheHostsTrackNameNotificationNamesTheTrack)
{
  TestController controller;
  auto plugin = MakePlugin(controller);
  const char name[] = "Drums";
  // sizeof includes the terminating zero, so the size passed counts that byte as well.
  EXPECT_EQ(plugin->NotificationReceived(kNotificationTrackNameChanged, name, sizeof(name)), AAX_SUCCESS);
  EXPECT_EQ(plugin->GetTrackName(), "Drums");
}

TEST(AaxPlugin, InitialisationTakesTheHostsRateWithTheStartingBlockSize)
{
  TestController controller;
  controller.sampleRate = 96000.0;
  auto plugin = MakePlugin(controller);
  EXPECT_EQ(plugin->cachedSampleRate, 96000);
  // The block size is 512 here, while the rate follows the controller's 96000.
  EXPECT_EQ(plugin->cachedBlockSize, 512);
}

} // namespace
} // namespace tavrel::test
