// The component state a host stores: the state block and the host-bypass
// word, and what a restore answers.
#include "ParameterIds.h"
#include "MemoryStream.h"
#include "PluginInstance.h"
#include "StateRestoreTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace tavrel::test {
namespace {

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t pos)
{
  int32_t value = 0;
  std::memcpy(&value, bytes.data() + pos, sizeof value);
  return value;
}

// Sets values the way a host does during playback.
void Automate(PluginInstance& plugin, render::ParameterChanges changes)
{
  ASSERT_NO_FATAL_FAILURE(plugin.Start(2, V3_SAMPLE_32));
  AudioBuffers<float> input = Sine<float>(2, kMaxBlock, 0.5);
  AudioBuffers<float> output(2, kMaxBlock);
  ASSERT_EQ(plugin.Process(&input, output, &changes), V3_OK);
}

TEST(Vst3State, DefaultStateIsTheStateBlockAndAZeroBypassWord)
{
  PluginInstance plugin;
  const std::vector<uint8_t> state = plugin.GetState();
  ASSERT_EQ(state.size(), 595u);
  EXPECT_EQ(Int32At(state, 0), 591 - 4);
  EXPECT_EQ(state[4], '{');
  EXPECT_EQ(std::vector<uint8_t>(state.end() - 4, state.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Vst3State, HostBypassOnEndsTheStateWithOne)
{
  PluginInstance plugin;
  render::ParameterChanges bypass;
  bypass.AddPoint(kHostBypass, 0, 1.0);
  ASSERT_NO_FATAL_FAILURE(Automate(plugin, bypass));
  const std::vector<uint8_t> state = plugin.GetState();
  ASSERT_EQ(state.size(), 595u);
  EXPECT_EQ(std::vector<uint8_t>(state.end() - 4, state.end()), (std::vector<uint8_t>{1, 0, 0, 0}));
}

class Vst3StateRestore : public ::testing::Test
{
protected:
  void SetUp() override
  {
    render::ParameterChanges changes;
    changes.AddPoint(kThreshold, 0, ThresholdNormalized(-30.0));
    changes.AddPoint(kRatio, 0, RatioNormalized(4.0));
    changes.AddPoint(kAutoGainTarget, 0, 2.0 / 3.0);
    changes.AddPoint(kHostBypass, 0, 1.0);
    ASSERT_NO_FATAL_FAILURE(Automate(source, changes));
    saved = source.GetState();
  }

  PluginInstance source;
  PluginInstance target;
  std::vector<uint8_t> saved;
};

// The host reads the restored bypass from the controller and hands it back
// with its next process call, as hosts do.
TEST_F(Vst3StateRestore, RoundTripsByteForByte)
{
  ASSERT_EQ(target.SetState(saved), V3_OK);
  EXPECT_DOUBLE_EQ(target.Normalized(kThreshold), ThresholdNormalized(-30.0));
  EXPECT_DOUBLE_EQ(target.Normalized(kRatio), RatioNormalized(4.0));
  EXPECT_DOUBLE_EQ(target.Normalized(kAutoGainTarget), 2.0 / 3.0);
  EXPECT_EQ(target.Normalized(kHostBypass), 1.0);
  render::ParameterChanges bypass;
  bypass.AddPoint(kHostBypass, 0, target.Normalized(kHostBypass));
  ASSERT_NO_FATAL_FAILURE(Automate(target, bypass));
  EXPECT_EQ(target.GetState(), saved);
}

// The word sets the controller's bypass only; the processing side, whose
// flag the state carries, waits for the host's process call.
TEST_F(Vst3StateRestore, RestoredBypassWordIsNotTheProcessingSidesFlag)
{
  ASSERT_EQ(target.SetState(saved), V3_OK);
  EXPECT_EQ(target.Normalized(kHostBypass), 1.0);
  const std::vector<uint8_t> state = target.GetState();
  ASSERT_EQ(state.size(), saved.size());
  EXPECT_TRUE(std::equal(saved.begin(), saved.end() - 4, state.begin()));
  EXPECT_EQ(std::vector<uint8_t>(state.end() - 4, state.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(Vst3StateRestore, BypassWordIsReadRightAfterTheStateBlock)
{
  std::vector<uint8_t> withTrailingBytes = saved;
  withTrailingBytes.insert(withTrailingBytes.end(), {9, 9, 9, 9});
  ASSERT_EQ(target.SetState(withTrailingBytes), V3_OK);
  EXPECT_EQ(target.Normalized(kHostBypass), 1.0);
  const std::vector<uint8_t> state = target.GetState();
  EXPECT_TRUE(std::equal(saved.begin(), saved.end() - 4, state.begin(), state.end() - 4));
}

// An instance of the bundle as a host drives it: automation with the
// process calls, the state through the component, the values read back from
// the controller. The stream is the row's block and as many bytes of the
// bypass word after it as `wordBytes` keeps.
class Vst3Target : public StateTarget
{
public:
  explicit Vst3Target(size_t wordBytes)
    : mWordBytes(wordBytes)
  {
    plugin.Start(2, V3_SAMPLE_32);
  }

  void SetFromHost(int paramIdx, double normalized) override { changes.AddPoint(v3_param_id(paramIdx), 0, normalized); }

  std::vector<float> Process() override
  {
    AudioBuffers<float> input = Sine<float>(2, kMaxBlock, 0.5, frames);
    AudioBuffers<float> output(2, kMaxBlock);
    EXPECT_EQ(plugin.Process(&input, output, &changes), V3_OK);
    changes.Clear();
    frames += kMaxBlock;
    return Joined(output.samples);
  }

  std::vector<double> HostValues() override
  {
    return EachParameter([this](int i) { return plugin.Normalized(v3_param_id(i)); });
  }

  std::vector<uint8_t> Saved() override { return plugin.GetState(); }

  // The word was saved with the host's bypass on, which is off before; a
  // stream cut short inside the block keeps nothing after it. The host's
  // bypass is told where the load changed it.
  Told Load(const StateRow& row) override
  {
    const std::vector<uint8_t> word = {1, 0, 0, 0};
    std::vector<uint8_t> stream = row.bytes;
    if (!row.cutShort)
      stream.insert(stream.end(), word.begin(), word.begin() + long(mWordBytes));
    const double bypassBefore = plugin.Normalized(kHostBypass);
    Told told{plugin.SetState(stream), {}};
    if (plugin.Normalized(kHostBypass) != bypassBefore)
      told.notices.push_back("host bypass " + ValueText(plugin.Normalized(kHostBypass)));
    return told;
  }

  // Only a whole word completes the state.
  std::optional<std::array<double, kStateParams>> Expected(const StateRow& row) override
  {
    return mWordBytes == 4 ? row.restored : std::nullopt;
  }
  Told ToldOnRestore() override { return {V3_OK, {"host bypass 1"}}; }
  Told ToldOnRefusal() override { return {V3_FALSE, {}}; }

private:
  size_t mWordBytes;
  PluginInstance plugin;
  render::ParameterChanges changes;
  int frames = 0;
};

TEST(Vst3State, DamagedStatesAreRefusedWholeAndTheOthersRestored)
{
  CheckStateRows([] { return std::make_unique<Vst3Target>(4); }, 0.0);
}

// A stream that ends inside the bypass word, or right after the block,
// restores nothing, however whole the block before it is.
TEST(Vst3State, StreamsEndingBeforeTheBypassWordIsWholeRestoreNothing)
{
  for (const size_t wordBytes : {3, 2, 1, 0})
  {
    SCOPED_TRACE(std::to_string(wordBytes) + " bytes of the bypass word");
    CheckStateRows([wordBytes] { return std::make_unique<Vst3Target>(wordBytes); }, 0.0);
  }
}

TEST(Vst3ControllerState, ControllerStateCallsSucceedAndTouchNothing)
{
  PluginInstance plugin;
  const std::vector<uint8_t> before = plugin.GetState();
  render::MemoryStream stream;
  stream.bytes = {1, 2, 3};
  v3_edit_controller** controller = plugin.controller;
  EXPECT_EQ(v3_cpp_obj(controller)->set_component_state(controller, stream.Interface()), V3_OK);
  EXPECT_EQ(v3_cpp_obj(controller)->set_state(controller, stream.Interface()), V3_OK);
  EXPECT_EQ(v3_cpp_obj(controller)->get_state(controller, stream.Interface()), V3_OK);
  EXPECT_EQ(stream.bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(stream.position, 0);
  EXPECT_EQ(plugin.GetState(), before);
}

} // namespace
} // namespace tavrel::test
