// The VST 2.4 adapter inside the module: what reaches the host's callback
// and the page from paths a host cannot drive on this platform (no editor
// window), with the plug-in created in this process.
#include "../unit/EditorFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tavrel::test {
namespace {

struct HostCall
{
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
  bool operator==(const HostCall&) const = default;
};

class Vst2Adapter : public ::testing::Test
{
protected:
  Vst2Adapter()
  {
    iplug::InstanceInfo info;
    info.hostCallback = reinterpret_cast<void*>(&RecordHostCall);
    plugin.reset(CreatePluginInstance(info));
    plugin->GetEffect()->host_internal = &hostCalls;
  }

  static intptr_t RecordHostCall(vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
  {
    static_cast<std::vector<HostCall>*>(effect->host_internal)->push_back({opcode, index, value, opt});
    return 0;
  }

  std::vector<HostCall> hostCalls;
  std::unique_ptr<TavrelT510> plugin;
  WebViewLog log;
};

TEST_F(Vst2Adapter, ProgramFileLoadAsksTheHostToRefreshItsDisplay)
{
  const std::string path = (std::filesystem::path(getenv("XDG_DATA_HOME")) / "program.fxp").string();
  ASSERT_TRUE(plugin->WriteProgramFile(path));
  EXPECT_TRUE(hostCalls.empty());

  ASSERT_TRUE(plugin->ReadProgramFile(path));
  EXPECT_EQ(hostCalls, (std::vector<HostCall>{{42, 0, 0, 0.0f}}));

  hostCalls.clear();
  EXPECT_FALSE(plugin->ReadProgramFile(path + ".missing"));
  EXPECT_TRUE(hostCalls.empty());
}

TEST_F(Vst2Adapter, HostValueReachesThePageAtTheNextIdleTick)
{
  plugin->OpenEditor(std::make_unique<RecordingWebView>(log));
  plugin->OnNavigationCompleted(true);
  log.calls.clear();

  vst_effect* effect = plugin->GetEffect();
  effect->set_parameter(effect, kParamThreshold, 0.5f);
  EXPECT_TRUE(log.calls.empty());
  plugin->GetIdleTimer().Tick();
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.front(), "SPVFD(0, 0.500000)");
  EXPECT_TRUE(hostCalls.empty());
}

TEST_F(Vst2Adapter, GesturesAndEditorResizeGoToTheHost)
{
  plugin->BeginInformHostOfParamChange(kParamRatio);
  plugin->SetParameterFromPlugin(kParamRatio, 0.25);
  plugin->EndInformHostOfParamChange(kParamRatio);
  plugin->ResizeEditorFromPage(1000, 700);
  EXPECT_EQ(hostCalls, (std::vector<HostCall>{{43, kParamRatio, 0, 0.0f},
                                              {0, kParamRatio, 0, 0.25f},
                                              {44, kParamRatio, 0, 0.0f},
                                              {15, 1000, 700, 0.0f}}));
}

} // namespace
} // namespace tavrel::test
