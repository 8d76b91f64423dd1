#include "AaxEffectFixture.h"
#include "ChildProcess.h"

#include <algorithm>

namespace tavrel::test {
namespace {

using namespace aaxlite;

bool AllWrittenAndFinite(const std::vector<float>& channel)
{
  return std::all_of(channel.begin(), channel.end(),
                     [](float s) { return std::isfinite(s) && s != RenderBlock::kUntouched; });
}

// A restored state runs the change handler for every parameter, so the
// compressor has its settings before the first block.
class AaxRenderTest : public AaxEffectTest
{
protected:
  void CreateWithStems(StemFormat stem)
  {
    controller.inputStem = stem;
    controller.outputStem = stem;
    Create();
    ChunkRecord state(0);
    state.SetData(GetState());
    ASSERT_EQ(plugin->SetChunk(kPluginCode, &state.Get()), AAX_SUCCESS);
  }
};

TEST_F(AaxRenderTest, RendersTheConnectedChannelsOfMonoAndStereoStems)
{
  for (int channels : {1, 2})
  {
    SCOPED_TRACE(channels);
    CreateWithStems(StemFormatForChannelCount(channels));
    // The second block is longer than the starting block size of 512.
    for (int frames : {512, 1024})
    {
      RenderBlock block(channels, frames);
      Render(block);
      for (const auto& channel : block.out)
        EXPECT_TRUE(AllWrittenAndFinite(channel)) << frames;
    }
  }
}

// A block whose buffers cannot be allocated passes through; the next block
// that the old buffers hold is processed. Runs in a child process whose
// address space cannot grow by the gigabytes that block would need.
TEST_F(AaxRenderTest, ABlockWhoseBuffersCannotBeAllocatedPassesThrough)
{
  CreateWithStems(kStemFormatStereo);
  EXPECT_EQ(RunInChildProcess([this]() -> std::string {
              RenderBlock huge(2, 16777216);
              RenderBlock normal(2, 512);
              if (!LimitAddressSpaceGrowth(size_t(1) << 30))
                return "the address space could not be limited";
              Render(huge);
              Render(normal);
              if (huge.out != huge.in)
                return "the long block did not pass through";
              for (const auto& channel : normal.out)
                if (!AllWrittenAndFinite(channel))
                  return "the next block was not processed";
              return "";
            }),
            "");
}

TEST_F(AaxRenderTest, TheHostsBypassPassesTheInputThrough)
{
  CreateWithStems(kStemFormatStereo);
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue(kMasterBypassParamId, 1.0), AAX_SUCCESS);
  RenderBlock block(2, 256);
  Render(block);
  EXPECT_EQ(block.out, block.in);
}

TEST_F(AaxRenderTest, WithoutAnInputStemTheOutputsStayAsTheyWere)
{
  CreateWithStems(kStemFormatNone);
  RenderBlock block(2, 256);
  Render(block);
  for (const auto& channel : block.out)
    EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float s) { return s == RenderBlock::kUntouched; }));
}

// The transport node's playing state reaches the audio path: a stop turns
// both automatic controls off and tells the host.
TEST_F(AaxRenderTest, ATransportStopSwitchesTheAutomaticControlsOff)
{
  CreateWithStems(kStemFormatStereo);
  plugin->UpdateParameterNormalizedValue("13", 1.0);
  plugin->UpdateParameterNormalizedValue("8", 1.0);
  controller.setRequests.clear();

  transport.playing = true;
  RenderBlock playing(2, 512);
  Render(playing);
  EXPECT_EQ(Normalized("13"), 1.0);

  transport.playing = false;
  RenderBlock stopped(2, 512);
  Render(stopped);
  EXPECT_EQ(Normalized("13"), 0.0);
  EXPECT_EQ(Normalized("8"), 0.0);
  const auto requested = [&](const char* id) {
    return std::count(controller.setRequests.begin(), controller.setRequests.end(), std::make_pair(std::string(id), 0.0));
  };
  EXPECT_EQ(requested("13"), 1);
  EXPECT_EQ(requested("8"), 1);
}

TEST_F(AaxEffectTest, TheEditorTakesTheHostsViewContainerAndKeepsTheModuleLoaded)
{
  Create();
  std::unique_ptr<IEffectGUI> editor(effect->EditorFactory()());
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->Initialize(plugin.get()), AAX_SUCCESS);
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_EQ(editor->GetViewSize(&width, &height), AAX_SUCCESS);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);

  TestViewContainer container;
  EXPECT_EQ(editor->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(editor->SetControlHighlightInfo("1", true, 0), AAX_SUCCESS);
  EXPECT_EQ(editor->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_TRUE(container.sizes.empty());

  EXPECT_NE(module.CanUnloadNow(), AAX_SUCCESS);
  editor.reset();
  plugin.reset();
  EXPECT_EQ(module.CanUnloadNow(), AAX_SUCCESS);
}

} // namespace
} // namespace tavrel::test
