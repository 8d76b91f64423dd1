// The VST 2.4 adapter inside the module: what reaches the host's callback
// and the page from paths a host cannot drive on this platform (no editor
// window), with the plug-in created in this process.
#include "../unit/EditorFixture.h"
#include "../unit/PresetTestSupport.h"
#include "StateRestoreTable.h"
#include "Vst2Host.h"
#include "core/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

std::string BE32(uint32_t value) { return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)}; }

// Every preset slot as it stands (its flag, its name, its state), then the
// program chunk a host would get.
std::vector<uint8_t> SlotsAndProgramChunk(iplug::IPlugVST2& plugin)
{
  std::vector<uint8_t> bytes;
  for (int i = 0; i < plugin.NPresets(); ++i)
  {
    const iplug::PresetSlot& slot = *plugin.GetPreset(i);
    bytes.push_back(slot.initialized ? 1 : 0);
    bytes.insert(bytes.end(), slot.name, slot.name + std::strlen(slot.name) + 1);
    bytes.insert(bytes.end(), slot.chunk.GetData(), slot.chunk.GetData() + slot.chunk.Size());
  }
  vst_effect* effect = plugin.GetEffect();
  void* data = nullptr;
  const intptr_t size = effect->control(effect, VST_EFFECT_OPCODE(vst2::kGetChunk), 1, 0, &data, 0.0f);
  const auto* chunk = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), chunk, chunk + size);
  return bytes;
}

// The page calls that send every parameter's value as it now stands.
std::vector<std::string> PageValueCalls(const iplug::IPluginBase& plugin)
{
  std::vector<std::string> calls;
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    char call[64];
    std::snprintf(call, sizeof call, "SPVFD(%i, %f)", i, plugin.GetParam(i)->GetNormalized());
    calls.push_back(call);
  }
  return calls;
}

// An instance set up as a VST 2.4 host does, with its editor's page loaded,
// that loads the state from a preset file chosen on the page.
class PresetFileTarget : public StateTarget
{
public:
  PresetFileTarget()
  {
    iplug::InstanceInfo info;
    info.hostCallback = reinterpret_cast<void*>(&RecordHostCall);
    mPlugin.reset(CreatePluginInstance(info));
    vst_effect* effect = mPlugin->GetEffect();
    effect->host_internal = &mHostCalls;
    Dispatch(vst2::kOpen);
    Dispatch(vst2::kSetSampleRate, 0, 44100.0f);
    Dispatch(vst2::kSetBlockSize, kBlock);
    Dispatch(vst2::kMainsChanged, 1);
    mPlugin->OpenEditor(std::make_unique<RecordingWebView>(mLog));
    mPlugin->OnNavigationCompleted(true);
  }

  void SetFromHost(int paramIdx, double normalized) override
  {
    vst_effect* effect = mPlugin->GetEffect();
    effect->set_parameter(effect, uint32_t(paramIdx), float(normalized));
  }

  std::vector<float> Process() override
  {
    vst2::Buffers<float> in(2, kBlock);
    for (auto& channel : in.samples)
      for (int i = 0; i < kBlock; ++i)
        channel[size_t(i)] = float(0.5 * std::sin(0.06 * i));
    vst2::Buffers<float> out(2, kBlock);
    vst_effect* effect = mPlugin->GetEffect();
    effect->process_float(effect, in.Pointers(), out.Pointers(), kBlock);
    return Joined(out.samples);
  }

  std::vector<double> HostValues() override
  {
    vst_effect* effect = mPlugin->GetEffect();
    return EachParameter([effect](int i) { return effect->get_parameter(effect, uint32_t(i)); });
  }

  std::vector<uint8_t> Saved() override { return SlotsAndProgramChunk(*mPlugin); }

  // The program file around the row's bytes, as the plug-in writes one, then
  // the page's message for the preset of that name.
  Told Load(const StateRow& row) override
  {
    const std::string state(row.bytes.begin(), row.bytes.end());
    const std::string file = "CcnK" + BE32(uint32_t(72 + state.size())) + "FPCh" + BE32(1) +
                             BE32(mPlugin->GetUniqueID()) + BE32(10000) + BE32(kStateParams) + "Empty" +
                             std::string(23, '\0') + BE32(uint32_t(state.size() + 8)) + "tffp" +
                             std::string("\0\0\x01\0", 4) + state;
    WriteBytes(SettingsFolder() + "/Chosen.fxp", file);
    mLog.calls.clear();
    mHostCalls.clear();
    const nlohmann::json message = {
      {"msg", "SAMFUI"}, {"msgTag", 101}, {"ctrlTag", -1}, {"data", iplug::Base64Encode("Chosen", 6)}};
    mPlugin->DispatchPageMessage(message.dump());

    Told told{0, mLog.calls};
    for (const HostCall& call : mHostCalls)
      told.notices.push_back("host " + std::to_string(call.opcode));
    return told;
  }

  // The page gets every value, then the host is asked to refresh its display.
  Told ToldOnRestore() override
  {
    Told told{0, PageValueCalls(*mPlugin)};
    told.notices.push_back("host " + std::to_string(vst2::kHostUpdateDisplay));
    return told;
  }
  Told ToldOnRefusal() override { return {}; }

private:
  static constexpr int kBlock = 512;

  static intptr_t RecordHostCall(vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
  {
    // Time requests come with every block; what a load tells is the concern here.
    if (opcode != vst2::kHostGetTime)
      static_cast<std::vector<HostCall>*>(effect->host_internal)->push_back({opcode, index, value, opt});
    return 0;
  }

  void Dispatch(int32_t opcode, intptr_t value = 0, float opt = 0.0f)
  {
    vst_effect* effect = mPlugin->GetEffect();
    effect->control(effect, VST_EFFECT_OPCODE(opcode), 0, value, nullptr, opt);
  }

  std::vector<HostCall> mHostCalls;
  WebViewLog mLog;
  std::unique_ptr<TavrelT510> mPlugin;
};

TEST(PresetFile, DamagedStatesChosenOnThePageAreRefusedWholeAndTheOthersRestored)
{
  CheckStateRows([] { return std::make_unique<PresetFileTarget>(); }, 1e-6);
}

// The plug-in's parameters and saved state on the VST 2.4 adapter, with a
// second preset slot, so that a bank holds two programs one after another.
class TwoProgramPlugin : public iplug::IPlugVST2
{
public:
  TwoProgramPlugin()
    : IPlugVST2(iplug::InstanceInfo{}, TwoSlots())
  {
    DeclareParameters(*this);
    MakeDefaultPreset("first");
    MakeDefaultPreset("second");
  }

  void ProcessBlock(double**, double**, int) override {}
  bool WriteStateChunk(iplug::ByteChunk& chunk) override { return WriteStateBlock(*this, chunk); }
  std::optional<iplug::StateValues> ReadStateValues(const iplug::ByteChunk& chunk, int startPos) const override
  {
    return ReadStateBlock(*this, chunk, startPos);
  }

  intptr_t Dispatch(int32_t opcode, intptr_t value, void* ptr)
  {
    vst_effect* effect = GetEffect();
    return effect->control(effect, VST_EFFECT_OPCODE(opcode), 0, value, ptr, 0.0f);
  }

  std::vector<double> Values() const
  {
    return EachParameter([this](int i) { return GetParam(i)->Value(); });
  }

private:
  static iplug::Config TwoSlots()
  {
    iplug::Config config = MakeConfig();
    config.nPresets = 2;
    return config;
  }
};

// One program of a bank: its name, the flag of a filled slot, its state.
std::string BankRecord(const std::string& name, const std::string& state)
{
  const auto length = uint32_t(name.size());
  return std::string{char(length), char(length >> 8), char(length >> 16), char(length >> 24)} + name + '\1' + state;
}

// Where a load puts the row's state: the program chunk, or a bank of two
// programs, the row's state and the state as the plug-in writes it, in
// either order.
enum class Place
{
  Program,
  BankFirst,
  BankSecond,
};

// An instance with two preset slots and its editor's page loaded, that
// loads the row as a VST 2.4 host hands it over. The plug-in has no signal
// path.
class TwoSlotTarget : public StateTarget
{
public:
  explicit TwoSlotTarget(Place place)
    : mPlace(place)
  {
    mPlugin.OpenEditor(std::make_unique<RecordingWebView>(mLog));
    mPlugin.OnNavigationCompleted(true);
  }

  void SetFromHost(int paramIdx, double normalized) override
  {
    vst_effect* effect = mPlugin.GetEffect();
    effect->set_parameter(effect, uint32_t(paramIdx), float(normalized));
  }

  std::vector<float> Process() override { return {}; }

  std::vector<double> HostValues() override
  {
    vst_effect* effect = mPlugin.GetEffect();
    return EachParameter([effect](int i) { return effect->get_parameter(effect, uint32_t(i)); });
  }

  std::vector<uint8_t> Saved() override { return SlotsAndProgramChunk(mPlugin); }

  Told Load(const StateRow& row) override
  {
    const std::vector<uint8_t> written = WrittenState().bytes;
    const std::string rowState(row.bytes.begin(), row.bytes.end());
    const std::string rowRecord = BankRecord("row", rowState);
    const std::string writtenRecord = BankRecord("written", std::string(written.begin(), written.end()));
    std::string chunk = std::string("tffp\0\0\1\0", 8);
    if (mPlace == Place::Program)
      chunk += rowState;
    else
      chunk += mPlace == Place::BankFirst ? rowRecord + writtenRecord : writtenRecord + rowRecord;
    mLog.calls.clear();
    vst_effect* effect = mPlugin.GetEffect();
    const int32_t index = mPlace == Place::Program ? 1 : 0;
    return {effect->control(effect, VST_EFFECT_OPCODE(vst2::kSetChunk), index, intptr_t(chunk.size()), chunk.data(), 0.0f),
            mLog.calls};
  }

  // The first slot is the current one, so its program is what stays.
  std::optional<std::array<double, kStateParams>> Expected(const StateRow& row) override
  {
    if (mPlace != Place::BankSecond || !row.restored)
      return row.restored;
    return WrittenState().restored;
  }

  // A program's restore sends every value; a bank's recalls the current
  // slot first, which sends them too.
  Told ToldOnRestore() override
  {
    const std::vector<std::string> once = PageValueCalls(mPlugin);
    std::vector<std::string> calls = once;
    if (mPlace != Place::Program)
      calls.insert(calls.end(), once.begin(), once.end());
    return {1, calls};
  }
  Told ToldOnRefusal() override { return {0, {}}; }

private:
  Place mPlace;
  WebViewLog mLog;
  TwoProgramPlugin mPlugin;
};

// A refused state changes no value, no slot and nothing on the page,
// whether it is the program chunk or either program of a bank, the first
// one applied or not.
TEST(Vst2Bank, DamagedStatesBesideASecondSlotAreRefusedWholeAndTheOthersRestored)
{
  for (const Place place : {Place::Program, Place::BankFirst, Place::BankSecond})
  {
    SCOPED_TRACE(place == Place::Program ? "program" : place == Place::BankFirst ? "bank, first" : "bank, second");
    CheckStateRows([place] { return std::make_unique<TwoSlotTarget>(place); }, 1e-6);
  }
}

// A slot that the last bank left empty, whose record in the next bank
// breaks off before its flag: the bank is refused, and no slot is recalled.
TEST(Vst2Bank, RecordBreakingOffForAnEmptySlotChangesNothing)
{
  TwoProgramPlugin plugin;
  WebViewLog log;
  plugin.OpenEditor(std::make_unique<RecordingWebView>(log));
  plugin.OnNavigationCompleted(true);
  const std::vector<uint8_t> written = WrittenState().bytes;
  const std::string header("tffp\0\0\1\0", 8);
  const std::string first = BankRecord("written", std::string(written.begin(), written.end()));
  std::string bank = header + first + std::string("\5\0\0\0empty\0", 10);
  ASSERT_EQ(plugin.Dispatch(vst2::kSetChunk, intptr_t(bank.size()), bank.data()), 1);
  ASSERT_FALSE(plugin.GetPreset(1)->initialized);

  plugin.GetParam(kParamRatio)->Set(3.0);
  const std::vector<uint8_t> saved = SlotsAndProgramChunk(plugin);
  const std::vector<double> values = plugin.Values();
  log.calls.clear();
  bank = header + first + std::string("\5\0\0\0empty", 9);
  EXPECT_EQ(plugin.Dispatch(vst2::kSetChunk, intptr_t(bank.size()), bank.data()), 0);
  EXPECT_EQ(plugin.Values(), values);
  EXPECT_EQ(SlotsAndProgramChunk(plugin), saved);
  EXPECT_TRUE(log.calls.empty());
}

// A bank whose first program is any state the table restores, the raw
// layouts among them, and whose second is a state document: the bank is
// read on from right after the first program, so both are restored.
TEST(Vst2Bank, EveryRestoredStateBesideADocumentProgramRestoresBoth)
{
  TwoProgramPlugin writer;
  writer.GetParam(kParamThreshold)->Set(-6.0);
  writer.GetParam(kParamRatio)->Set(2.0);
  iplug::ByteChunk written;
  writer.WriteStateChunk(written);
  const std::string document(reinterpret_cast<const char*>(written.GetData()), size_t(written.Size()));

  for (const StateRow& row : StateRows())
  {
    if (!row.restored)
      continue;
    SCOPED_TRACE(row.what);
    std::string bank = std::string("tffp\0\0\1\0", 8) + BankRecord("raw", std::string(row.bytes.begin(), row.bytes.end())) +
                       BankRecord("document", document);
    TwoProgramPlugin plugin;
    ASSERT_EQ(plugin.Dispatch(vst2::kSetChunk, intptr_t(bank.size()), bank.data()), 1);
    EXPECT_EQ(plugin.Values(), std::vector<double>(row.restored->begin(), row.restored->end()));
    plugin.Dispatch(vst2::kSetProgram, 1, nullptr);
    EXPECT_EQ(plugin.Values(), writer.Values());
  }
}

} // namespace
} // namespace tavrel::test
