// The program and bank chunks a VST 2.4 host stores and restores.
#include "StateRestoreTable.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace tavrel::test::vst2 {
namespace {

using Bytes = std::vector<uint8_t>;

// Parameter indices in the 17-entry table: threshold comes first and ratio second, as in
// DefaultStateBlock.
constexpr int kThreshold = 0;
constexpr int kRatio = 1;

// The 8-byte header the plug-in writes before every program or bank chunk; tests compare against
// it byte for byte, and the short-chunk test cuts it to 4 to 7 bytes.
const Bytes kHeader = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};

// The state block of the 17 default values, built from the parameter table.
Bytes DefaultStateBlock()
{
  // Names and plain values in table order; order and spelling must match what the plug-in writes,
  // since the tests compare bytes, not parsed JSON.
  const std::pair<const char*, double> defaults[] = {
    {"threshold", 0.0},  {"ratio", 1.0},       {"out gain", 0.0},     {"comp. in", 1.0},
    {"analog", 1.0},     {"hiss", 1.0},        {"target GR", -5.0},   {"auto GR", 0.0},
    {"input trim", 0.0}, {"output trim", 0.0}, {"link I/O", 0.0},     {"makeup gain", 0.0},
    {"auto gain", 0.0},  {"auto gain target", 0.0}, {"Bypass", 0.0}, {"oversampling", 0.0},
    {"Dry/Wet", 100.0}};
  nlohmann::json params = nlohmann::json::array();
  for (const auto& [name, value] : defaults)
    params.push_back({{"name", name}, {"value", value}});
  // dump() with no indent gives compact JSON, and nlohmann's default object type sorts its keys,
  // so "params" always comes before "version".
  const std::string doc = nlohmann::json{{"params", params}, {"version", "1.0.0"}}.dump();

  // The length prefix is written little-endian by hand, so the bytes do not depend on the
  // machine's byte order; a 587-byte document gives 0x4B, 0x02, 0, 0.
  const auto n = uint32_t(doc.size());
  Bytes block(4 + doc.size());
  const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  std::memcpy(block.data(), length, 4);
  std::memcpy(block.data() + 4, doc.data(), doc.size());
  return block;
}

// Joins byte vectors in the order listed; the tests build expected chunks from header, slot and
// state pieces this way.
Bytes Concat(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Copies everything from offset from onward; Tail(chunk, 8) drops the header and leaves the state
// block. from must not exceed the size.
Bytes Tail(const Bytes& bytes, size_t from) { return Bytes(bytes.begin() + long(from), bytes.end()); }

// Maps a threshold in dB linearly from -60 dB onto 0..1; -24 dB gives 36/60 = 0.6, and 0 dB gives
// 1.0.
float ThresholdNormalized(double db) { return float((db + 60.0) / 60.0); }

TEST(Vst2Chunk, DefaultProgramChunkIsHeaderAndStateBlock)
{
  Instance plugin;
  const Bytes chunk = plugin.GetChunk(1);
  // 599 bytes is the 8-byte header, the 4-byte length and a 587-byte JSON document.
  ASSERT_EQ(chunk.size(), 599u);
  EXPECT_EQ(chunk, Concat({kHeader, DefaultStateBlock()}));
}

TEST(Vst2Chunk, DefaultBankChunkHoldsTheOneFilledSlot)
{
  Instance plugin;
  const Bytes chunk = plugin.GetChunk(0);
  // 609 is the 599-byte program chunk plus a 10-byte slot: a name length of 5, the five letters of
  // "Empty", and a filled flag of 1.
  ASSERT_EQ(chunk.size(), 609u);
  const Bytes slot = {5, 0, 0, 0, 'E', 'm', 'p', 't', 'y', 1};
  EXPECT_EQ(chunk, Concat({kHeader, slot, DefaultStateBlock()}));
}

TEST(Vst2Chunk, ProgramChunkRoundTripsThroughAnotherInstance)
{
  Instance source;
  source.Set(kThreshold, ThresholdNormalized(-24.0));
  // 3/19 is the normalized value this test expects to be shown as "4.0".
  source.Set(kRatio, float(3.0 / 19.0));
  const Bytes chunk = source.GetChunk(1);

  Instance target;
  EXPECT_EQ(target.SetChunk(1, chunk), 1);
  EXPECT_EQ(target.Get(kThreshold), source.Get(kThreshold));
  EXPECT_EQ(target.Text(kGetParamDisplay, kThreshold), "-24.0");
  EXPECT_EQ(target.Text(kGetParamDisplay, kRatio), "4.0");
  // Writing the restored instance out again must give the source chunk exactly, so a restore keeps
  // everything GetChunk writes.
  EXPECT_EQ(target.GetChunk(1), chunk);
}

TEST(Vst2Chunk, BareStateBlockIsReadFromTheStart)
{
  Instance source;
  source.Set(kThreshold, ThresholdNormalized(-12.0));
  // Dropping the 8-byte header leaves only the length word and the JSON, which SetChunk must still
  // accept.
  const Bytes block = Tail(source.GetChunk(1), 8);

  Instance target;
  EXPECT_EQ(target.SetChunk(1, block), 1);
  EXPECT_EQ(target.Text(kGetParamDisplay, kThreshold), "-12.0");
}

TEST(Vst2Chunk, BankWithAnOldVersionWordIsReadAsAStateBlock)
{
  Instance source;
  source.Set(kThreshold, ThresholdNormalized(-6.0));
  Bytes chunk = source.GetChunk(1);
  // Overwriting bytes 4 to 7 of a program chunk keeps only the magic; with index 0 the plug-in
  // must still find the state block rather than read a bank.
  chunk[4] = 0xFF;
  chunk[5] = 0xFF;
  chunk[6] = 0x00;
  chunk[7] = 0x00;

  Instance target;
  EXPECT_EQ(target.SetChunk(0, chunk), 1);
  EXPECT_EQ(target.Text(kGetParamDisplay, kThreshold), "-6.0");
}

TEST(Vst2Chunk, BankAfterAProgramRestoreHoldsTheRestoredValues)
{
  Instance source;
  source.Set(kThreshold, ThresholdNormalized(-30.0));
  const Bytes program = source.GetChunk(1);

  Instance target;
  ASSERT_EQ(target.SetChunk(1, program), 1);
  const Bytes bank = target.GetChunk(0);
  const Bytes slot = {5, 0, 0, 0, 'E', 'm', 'p', 't', 'y', 1};
  // After a program restore the bank is the header, the default "Empty" slot record, then exactly
  // the restored state block.
  EXPECT_EQ(bank, Concat({kHeader, slot, Tail(program, 8)}));
}

TEST(Vst2Chunk, BankRoundTripRestoresValuesAndSlotName)
{
  Instance source;
  source.Set(kThreshold, ThresholdNormalized(-18.0));
  Bytes bank = source.GetChunk(0);
  const Bytes renamed = {4, 0, 0, 0, 'M', 'i', 'n', 'e'};
  // Bytes 8 to 16 are the slot's 4-byte name length and the five letters of "Empty"; they are
  // replaced by a length of 4 and "Mine", so the filled flag moves to offset 16 with the state
  // after it.
  bank.erase(bank.begin() + 8, bank.begin() + 17);
  bank.insert(bank.begin() + 8, renamed.begin(), renamed.end());

  Instance target;
  EXPECT_EQ(target.SetChunk(0, bank), 1);
  EXPECT_EQ(target.Text(kGetParamDisplay, kThreshold), "-18.0");
  EXPECT_EQ(target.Text(kGetProgramName), "Mine");
}

TEST(Vst2Chunk, BankWhoseSlotBreaksOffAnswersFailure)
{
  Instance source;
  source.Set(kThreshold, ThresholdNormalized(-18.0));
  Bytes bank = source.GetChunk(0);
  // 20 bytes: header, name length, "Empty", flag, and only 2 of the state block's 4 length bytes,
  // so the slot breaks off inside the length word.
  bank.resize(8 + 4 + 5 + 1 + 2);

  Instance target;
  EXPECT_EQ(target.SetChunk(0, bank), 0);
  // A refused bank leaves the target at its default threshold.
  EXPECT_EQ(target.Text(kGetParamDisplay, kThreshold), "0.0");
}

// The magic alone, without a whole header, restores nothing.
TEST(Vst2Chunk, ShortChunkWithTheMagicAnswersFailure)
{
  // Every prefix from the bare magic up to one byte short of the full header, tried with both the
  // bank and the program index.
  for (size_t size = 4; size <= 7; ++size)
  {
    for (int32_t index : {0, 1})
    {
      Instance plugin;
      plugin.Set(kThreshold, ThresholdNormalized(-9.0));
      const Bytes chunk(kHeader.begin(), kHeader.begin() + long(size));
      EXPECT_EQ(plugin.SetChunk(index, chunk), 0) << size << " bytes, index " << index;
      // A refused restore must leave the value set before it unchanged.
      EXPECT_EQ(plugin.Text(kGetParamDisplay, kThreshold), "-9.0");
    }
  }
}

TEST(Vst2Chunk, NullDataPointerAnswersZero)
{
  Instance plugin;
  EXPECT_EQ(plugin.Dispatch(kGetChunk, 1, 0, nullptr), 0);
  // A set that gives a size but no buffer answers 0.
  EXPECT_EQ(plugin.Dispatch(kSetChunk, 1, 16, nullptr), 0);
  // A negative size is refused even with a non-null pointer; the effect record serves only as some
  // valid address.
  EXPECT_EQ(plugin.Dispatch(kSetChunk, 0, -1, plugin.Effect()), 0);
}

// Hosts often store the chunk and hand the same buffer straight back.
TEST(Vst2Chunk, SetWithTheBufferOfTheLastGet)
{
  Instance plugin;
  plugin.Set(kThreshold, ThresholdNormalized(-3.0));
  void* data = nullptr;
  // data points into the plug-in's own chunk buffer, which is then handed straight back as the
  // source of the set.
  const intptr_t size = plugin.Dispatch(kGetChunk, 1, 0, &data);
  ASSERT_GT(size, 0);
  EXPECT_EQ(plugin.Dispatch(kSetChunk, 1, size, data), 1);
  EXPECT_EQ(plugin.Text(kGetParamDisplay, kThreshold), "-3.0");
}

// Where a load puts the row's state: the program chunk, the one program of
// a bank, or a program of a bank beside another one that holds the state as
// the plug-in writes it.
enum class Place
{
  Program,
  BankAlone,
  BankFirst,
  BankSecond,
};

// One program of a bank: its name, the flag of a filled slot, its state.
Bytes BankRecord(const std::string& name, const Bytes& state)
{
  // Name length in little-endian order, then the name bytes, the filled-slot flag 1, and the state
  // bytes, the same layout the bank tests above expect.
  const auto length = uint32_t(name.size());
  const Bytes lengthBytes = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  return Concat({lengthBytes, Bytes(name.begin(), name.end()), Bytes{1}, state});
}

// An instance of the module, made with its one preset slot, as a host
// drives it.
class Vst2Target : public StateTarget
{
public:
  // Prepared at 44100 Hz with 512-frame blocks before any call from the table.
  explicit Vst2Target(Place place) : mPlace(place) { mPlugin.Prepare(44100.0, kBlock); }

  void SetFromHost(int paramIdx, double normalized) override { mPlugin.Set(paramIdx, float(normalized)); }

  std::vector<float> Process() override
  {
    // A stereo sine with a peak of 0.5, so the output depends on the restored parameters.
    Buffers<float> in = Sine<float>(2, kBlock, 0.5);
    Buffers<float> out(2, kBlock);
    vst2::Process(mPlugin, in, out);
    return Joined(out.samples);
  }

  std::vector<double> HostValues() override
  {
    return EachParameter([this](int i) { return mPlugin.Get(i); });
  }

  // The slot's name, the program chunk and the bank chunk, which holds the
  // slot's state.
  std::vector<uint8_t> Saved() override
  {
    const std::string name = mPlugin.Text(kGetProgramName);
    // Name, program chunk and bank chunk are joined, so a difference in any of them shows up in
    // one comparison.
    return Concat({Bytes(name.begin(), name.end()), mPlugin.GetChunk(1), mPlugin.GetChunk(0)});
  }

  Told Load(const StateRow& row) override
  {
    // The state as the plug-in writes it, used as the other program in the two-program banks.
    const Bytes written = WrittenState().bytes;
    Bytes chunk;
    switch (mPlace)
    {
      case Place::Program:
        chunk = Concat({kHeader, row.bytes});
        break;
      case Place::BankAlone:
        chunk = Concat({kHeader, BankRecord("Empty", row.bytes)});
        break;
      case Place::BankFirst:
        chunk = Concat({kHeader, BankRecord("Empty", row.bytes), BankRecord("Written", written)});
        break;
      case Place::BankSecond:
        chunk = Concat({kHeader, BankRecord("Written", written), BankRecord("Empty", row.bytes)});
        break;
    }
    // Cleared before the load, so the notices list only what this one restore caused.
    mPlugin.automateCalls.clear();
    mPlugin.updateDisplayCalls = 0;
    // Programs use index 1; every bank layout uses index 0.
    Told told{mPlugin.SetChunk(mPlace == Place::Program ? 1 : 0, chunk), {}};
    for (const AutomateCall& call : mPlugin.automateCalls)
      told.notices.push_back("automate " + std::to_string(call.index));
    if (mPlugin.updateDisplayCalls > 0)
      told.notices.push_back("update display");
    return told;
  }

  // A bank fills the one slot from its first program; what follows that
  // program is not looked at.
  std::optional<std::array<double, kStateParams>> Expected(const StateRow& row) override
  {
    // For BankSecond the first program is the written state, so that is what the slot must hold;
    // the row's bytes in second place are ignored.
    return mPlace == Place::BankSecond ? WrittenState().restored : row.restored;
  }
  Told ToldOnRestore() override { return {1, {}}; }
  Told ToldOnRefusal() override { return {0, {}}; }

private:
  static constexpr int kBlock = 512;

  Place mPlace;
  Instance mPlugin;
};

TEST(Vst2Chunk, DamagedProgramStatesAreRefusedWholeAndTheOthersRestored)
{
  CheckStateRows([] { return std::make_unique<Vst2Target>(Place::Program); }, 1e-6);
}

TEST(Vst2Chunk, DamagedBankStatesAreRefusedWholeAndTheOthersRestored)
{
  for (const Place place : {Place::BankAlone, Place::BankFirst, Place::BankSecond})
  {
    // Names the layout in failure messages.
    SCOPED_TRACE(place == Place::BankAlone ? "alone" : place == Place::BankFirst ? "first" : "second");
    CheckStateRows([place] { return std::make_unique<Vst2Target>(place); }, 1e-6);
  }
}

} // namespace
} // namespace tavrel::test::vst2
