/*
 * Drives one effect instance of the loaded module through the AaxEffectTest fixture. It checks
 * parameter IDs and names, value texts, and host automation running the plug-in's change handler.
 * It also covers the single chunk's ID, size, get, set and compare rules. AaxTarget adapts an
 * instance to the shared StateTarget interface, so CheckStateRows can replay the common state
 * table against AAX. Each fixture test calls Create() before touching `plugin`.
 */
#include "AaxEffectFixture.h"
#include "StateRestoreTable.h"

namespace tavrel::test {
namespace {

using namespace aaxlite;

TEST_F(AaxEffectTest, HostsKnowTheParametersByIndexPlusOneAndTheBypass)
{
  Create();
  // Eighteen parameters: seventeen with IDs "1" to "17" and the master bypass under its own ID.
  ASSERT_EQ(plugin->GetNumberOfParameters(), 18);
  for (int i = 0; i < 17; ++i)
    EXPECT_STREQ(plugin->GetParameterIdFromIndex(i), std::to_string(i + 1).c_str());
  EXPECT_STREQ(plugin->GetParameterIdFromIndex(17), kMasterBypassParamId);
  // An index past the end gives a null ID rather than an empty string.
  EXPECT_EQ(plugin->GetParameterIdFromIndex(18), nullptr);

  std::string name;
  EXPECT_EQ(plugin->GetParameterName("1", &name), AAX_SUCCESS);
  EXPECT_EQ(name, "threshold");
  EXPECT_EQ(plugin->GetParameterName("17", &name), AAX_SUCCESS);
  EXPECT_EQ(name, "Dry/Wet");
  EXPECT_EQ(plugin->GetParameterName(kMasterBypassParamId, &name), AAX_SUCCESS);
  EXPECT_EQ(name, "Master Bypass");
  // Only the numeric IDs and the bypass ID are known; "0", "18" and a parameter's name are all
  // refused.
  for (const char* unknown : {"0", "18", "threshold"})
    EXPECT_EQ(plugin->GetParameterName(unknown, &name), AAX_ERROR_INVALID_PARAMETER_ID) << unknown;

  double defaultValue = -1.0;
  EXPECT_EQ(plugin->GetParameterDefaultNormalizedValue("7", &defaultValue), AAX_SUCCESS);
  EXPECT_EQ(defaultValue, 0.75); // "target GR" -5 dB in -20..0
}

TEST_F(AaxEffectTest, ValueTextsShowDisplayTextsOrTwoDecimalsAndTheUnit)
{
  Create();
  struct Case
  {
    const char* id;
    double normalized;
    const char* text;
  };
  const Case cases[] = {
    {"1", 0.123, "-52.62dB"}, {"2", 0.5, "10.50"}, {"17", 0.997, "99.70%"},
    {"4", 1.0, "on"},         {"16", 1.0 / 6.0, "2x"}, {"14", 0.5, "+2VU"},
    {kMasterBypassParamId, 0.0, "off"},
  };
  for (const Case& c : cases)
  {
    std::string text;
    EXPECT_EQ(plugin->GetParameterValueString(c.id, c.normalized, &text), AAX_SUCCESS);
    EXPECT_EQ(text, c.text) << c.id;
  }
}

// The handler runs on the host's road: with "link I/O" on, the input trim
// drives the output trim, which the plug-in reports back to the host.
TEST_F(AaxEffectTest, HostAutomationStoresTheValueAndRunsTheChangeHandler)
{
  Create();
  // Setting "11" before "9" is what makes the test expect exactly one set request, for "10".
  EXPECT_EQ(plugin->UpdateParameterNormalizedValue("11", 1.0), AAX_SUCCESS);
  EXPECT_EQ(plugin->UpdateParameterNormalizedValue("9", 0.5), AAX_SUCCESS);
  EXPECT_EQ(Normalized("9"), 0.5);

  // Works out to about 0.8333, so the linked value is a mapped value and not a copy of the 0.5
  // sent to "9".
  const double linked = (7.5 + 30.0) / 45.0;
  // Only the linked change goes back to the host; the host's own updates to "11" and "9" are not
  // echoed.
  ASSERT_EQ(controller.setRequests.size(), 1u);
  EXPECT_EQ(controller.setRequests[0].first, "10");
  EXPECT_DOUBLE_EQ(controller.setRequests[0].second, linked);
  EXPECT_DOUBLE_EQ(Normalized("10"), linked);

  // "18" is not an ID, because the bypass has a separate one.
  EXPECT_EQ(plugin->UpdateParameterNormalizedValue("18", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(AaxEffectTest, OneChunkUnderThePluginCode)
{
  Create();
  int32_t count = 0;
  EXPECT_EQ(plugin->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);

  uint32_t id = 1;
  EXPECT_EQ(plugin->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kPluginCode);
  // The id was preset to 1, so the zero shows an out-of-range index clears the output.
  EXPECT_EQ(plugin->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);

  const uint32_t foreign = iplug::FourCC("Othr");
  uint32_t size = 1;
  // A foreign chunk ID also clears the size output.
  EXPECT_EQ(plugin->GetChunkSize(foreign, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
  ChunkRecord record(16);
  EXPECT_EQ(plugin->GetChunk(foreign, &record.Get()), AAX_ERROR_INVALID_CHUNK_ID);
}

// The chunk is the bare state block: its length word, then the document.
TEST_F(AaxEffectTest, TheDefaultChunkIsTheStateBlockOfTheReportedSize)
{
  Create();
  uint32_t size = 0;
  EXPECT_EQ(plugin->GetChunkSize(kPluginCode, &size), AAX_SUCCESS);
  // 591 bytes are the 4-byte length word plus the 587 bytes the word announces.
  EXPECT_EQ(size, 591u);
  const std::vector<uint8_t> data = GetState();
  ASSERT_EQ(data.size(), 591u);
  // The length word is read little-endian, lowest byte first.
  EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24, 587);
  EXPECT_EQ(data[4], '{');
}

// A state that grew after the size request is cut to the size the host
// allocated for.
TEST_F(AaxEffectTest, AGetStaysWithinThePrecedingSizeRequest)
{
  Create();
  uint32_t size = 0;
  ASSERT_EQ(plugin->GetChunkSize(kPluginCode, &size), AAX_SUCCESS);
  // This update makes the state longer than the size just reported, as the ASSERT_GT below
  // confirms.
  plugin->UpdateParameterNormalizedValue("1", 0.123456789);
  ChunkRecord record{int(size)};
  ASSERT_EQ(plugin->GetChunk(kPluginCode, &record.Get()), AAX_SUCCESS);
  const std::vector<uint8_t> grown = GetState();
  ASSERT_GT(grown.size(), size_t(size));
  // The record holds exactly the first `size` bytes of the grown state.
  EXPECT_EQ(record.Data(), std::vector<uint8_t>(grown.begin(), grown.begin() + size));
}

// A host that never asked for the size gets the whole state.
TEST_F(AaxEffectTest, AGetWithoutASizeRequestWritesTheState)
{
  Create();
  plugin->UpdateParameterNormalizedValue("1", 0.25);
  // 1024 bytes leaves room for the whole state, so the result should equal a fresh save.
  ChunkRecord record{1024};
  ASSERT_EQ(plugin->GetChunk(kPluginCode, &record.Get()), AAX_SUCCESS);
  EXPECT_EQ(record.Data(), GetState());
}

TEST_F(AaxEffectTest, ASetRestoresTheValuesAndReportsEachToTheHost)
{
  Create();
  const std::vector<uint8_t> defaults = GetState();
  plugin->UpdateParameterNormalizedValue("1", 0.25);
  plugin->UpdateParameterNormalizedValue("16", 1.0);
  // Requests are cleared and the change count is taken after the two updates, so only the set's
  // effects are counted.
  controller.setRequests.clear();
  const int32_t changes = Changes();

  ChunkRecord record(0);
  record.SetData(defaults);
  EXPECT_EQ(plugin->SetChunk(kPluginCode, &record.Get()), AAX_SUCCESS);
  // The default state puts "1" back at 1.0 and "16" back at 0.0.
  EXPECT_EQ(Normalized("1"), 1.0);
  EXPECT_EQ(Normalized("16"), 0.0);
  // One whole set counts as a single change, however many values it alters.
  EXPECT_EQ(Changes(), changes + 1);

  // Seventeen requests, one for each numbered parameter in ID order; the bypass is not reported.
  ASSERT_EQ(controller.setRequests.size(), 17u);
  for (int i = 0; i < 17; ++i)
  {
    const std::string id = std::to_string(i + 1);
    EXPECT_EQ(controller.setRequests[size_t(i)].first, id);
    // Each reported value matches what the instance now holds.
    EXPECT_EQ(controller.setRequests[size_t(i)].second, Normalized(id.c_str())) << id;
  }
}

TEST_F(AaxEffectTest, DamagedForeignOrNegativeRecordsChangeNothing)
{
  Create();
  plugin->UpdateParameterNormalizedValue("1", 0.25);
  const int32_t changes = Changes();
  controller.setRequests.clear();

  ChunkRecord damaged(0);
  damaged.SetData({0xFF, 0xFF, 0xFF, 0x7F, '{', '"'});
  // Malformed bytes are refused before any value, request or change count is touched.
  EXPECT_EQ(plugin->SetChunk(kPluginCode, &damaged.Get()), AAX_ERROR_MALFORMED_CHUNK);
  EXPECT_EQ(Changes(), changes);
  EXPECT_TRUE(controller.setRequests.empty());

  const std::vector<uint8_t> before = GetState();
  ChunkRecord record(0);
  record.SetData(before);
  EXPECT_EQ(plugin->SetChunk(iplug::FourCC("Othr"), &record.Get()), AAX_ERROR_INVALID_CHUNK_ID);
  // The same valid bytes with a negative size are refused too, so the state keeps "1" at 0.25.
  record.Get().size = -1;
  EXPECT_NE(plugin->SetChunk(kPluginCode, &record.Get()), AAX_SUCCESS);
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(Normalized("1"), 0.25);
}

// An instance of the module as an AAX host drives it, with a controller of
// its own that records what the instance reports.
class AaxTarget : public StateTarget
{
public:
  // Each target builds its own instance from the effect's factory, separate from the fixture's
  // `plugin`.
  explicit AaxTarget(const RecordingEffect& effect)
    : mEffect(effect)
    , mPlugin(effect.EffectFactory()())
  {
    EXPECT_EQ(mPlugin->Initialize(&mController), AAX_SUCCESS);
  }

  void SetFromHost(int paramIdx, double normalized) override
  {
    EXPECT_EQ(mPlugin->UpdateParameterNormalizedValue(Id(paramIdx).c_str(), normalized), AAX_SUCCESS);
  }

  std::vector<float> Process() override
  {
    // Two channels of 512 frames, rendered through the first (mono) component's callback.
    RenderBlock block(2, 512);
    block.context.transport = &mTransport;
    block.context.effect = mPlugin.get();
    RenderContext* contexts[] = {&block.context};
    mEffect.components.at(0)->render(contexts, contexts + 1);
    return Joined(block.out);
  }

  std::vector<double> HostValues() override
  {
    return EachParameter([this](int i) {
      double value = -1.0;
      EXPECT_EQ(mPlugin->GetParameterNormalizedValue(Id(i).c_str(), &value), AAX_SUCCESS);
      return value;
    });
  }

  std::vector<uint8_t> Saved() override { return SavedChunk(*mPlugin); }

  // Translates a set into notices: one "set" line per request the instance posts, then "state
  // changed" if the change count moved.
  Told Load(const StateRow& row) override
  {
    ChunkRecord record(0);
    record.SetData(row.bytes);
    mController.setRequests.clear();
    const int32_t changes = Changes();
    Told told{mPlugin->SetChunk(kPluginCode, &record.Get()), {}};
    for (const auto& [id, value] : mController.setRequests)
      told.notices.push_back("set " + id + " " + ValueText(value));
    if (Changes() != changes)
      told.notices.push_back("state changed");
    return told;
  }

  // Every value, as it now stands, and the note that the state changed.
  Told ToldOnRestore() override
  {
    // Expected outcome of a successful Load: every state parameter's current value in ID order,
    // then the change note.
    Told told{AAX_SUCCESS, {}};
    const std::vector<double> values = HostValues();
    for (int i = 0; i < kStateParams; ++i)
      told.notices.push_back("set " + Id(i) + " " + ValueText(values[size_t(i)]));
    told.notices.push_back("state changed");
    return told;
  }
  // A refused record is expected to give AAX_ERROR_MALFORMED_CHUNK and no notices at all.
  Told ToldOnRefusal() override { return {AAX_ERROR_MALFORMED_CHUNK, {}}; }

private:
  static std::string Id(int paramIdx) { return std::to_string(paramIdx + 1); }
  int32_t Changes() const
  {
    int32_t count = -1;
    mPlugin->GetNumberOfChanges(&count);
    return count;
  }

  const RecordingEffect& mEffect;
  TestController mController;
  TestTransport mTransport;
  std::unique_ptr<IEffectParameters> mPlugin;
};

TEST_F(AaxEffectTest, DamagedStatesAreRefusedWholeAndTheOthersRestored)
{
  CheckStateRows([this] { return std::make_unique<AaxTarget>(*effect); }, 0.0);
}

TEST_F(AaxEffectTest, CompareMatchesTheCurrentStateBlockWithinTheRecordSize)
{
  Create();
  ChunkRecord current(0);
  current.SetData(GetState());
  // The saved bytes come with no chunk ID, so the plug-in code is set before comparing.
  current.Get().chunkId = kPluginCode;
  bool equal = false;
  EXPECT_EQ(plugin->CompareActiveChunk(&current.Get(), &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);

  plugin->UpdateParameterNormalizedValue("2", 0.5);
  EXPECT_EQ(plugin->CompareActiveChunk(&current.Get(), &equal), AAX_SUCCESS);
  // Any parameter change makes the saved record stale.
  EXPECT_FALSE(equal);

  // Only four bytes exist after the header; nothing past them is read.
  ChunkRecord truncated(0);
  // A header alone with no document after it compares unequal and is not read past its four bytes.
  truncated.SetData({0x4B, 0x02, 0x00, 0x00});
  truncated.Get().chunkId = kPluginCode;
  equal = true;
  EXPECT_EQ(plugin->CompareActiveChunk(&truncated.Get(), &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);

  truncated.Get().chunkId = iplug::FourCC("Othr");
  // A chunk under a foreign ID is reported as equal.
  EXPECT_EQ(plugin->CompareActiveChunk(&truncated.Get(), &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
}

} // namespace
} // namespace tavrel::test
