#include "PluginFixture.h"
#include "RecordingPlugin.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

const std::string kDefaultDocument =
  R"({"params":[{"name":"threshold","value":0.0},{"name":"ratio","value":1.0},{"name":"out gain","value":0.0},)"
  R"({"name":"comp. in","value":1.0},{"name":"analog","value":1.0},{"name":"hiss","value":1.0},)"
  R"({"name":"target GR","value":-5.0},{"name":"auto GR","value":0.0},{"name":"input trim","value":0.0},)"
  R"({"name":"output trim","value":0.0},{"name":"link I/O","value":0.0},{"name":"makeup gain","value":0.0},)"
  R"({"name":"auto gain","value":0.0},{"name":"auto gain target","value":0.0},{"name":"Bypass","value":0.0},)"
  R"({"name":"oversampling","value":0.0},{"name":"Dry/Wet","value":100.0}],"version":"1.0.0"})";

// Counts the handler runs a read makes.
class CountingPlugin : public TavrelT510
{
public:
  CountingPlugin() : TavrelT510(iplug::InstanceInfo{}) {}
  void HandleParameterChange(int idx, iplug::ChangeSource source, int offset) override
  {
    ++changes;
    lastSource = source;
    TavrelT510::HandleParameterChange(idx, source, offset);
  }
  int changes = 0;
  iplug::ChangeSource lastSource = iplug::kReset;
};

iplug::ByteChunk BlockWithText(const std::string& text, int32_t length)
{
  iplug::ByteChunk chunk;
  chunk.Put(&length);
  chunk.PutBytes(text.data(), int(text.size()));
  return chunk;
}

iplug::ByteChunk Block(const std::string& text) { return BlockWithText(text, int32_t(text.size())); }

// Raw layout values: each in its parameter's range, the switches and
// choices on their steps.
constexpr std::array<double, kParamCount> kRawValues = {0.0, 7.5, -3.25, 1, 0, 1, -12.5, 0, 4.5, -6.0, 0, 0, 0, 1, 0, 3, 42.0};

// The raw layout of `values`, or its first `size` bytes.
iplug::ByteChunk RawLayout(const std::array<double, kParamCount>& values, int size = int(sizeof(double)) * kParamCount)
{
  iplug::ByteChunk chunk;
  chunk.PutBytes(values.data(), size);
  return chunk;
}

std::vector<double> Values(const TavrelT510& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < kParamCount; ++i)
    values.push_back(plugin.GetParam(i)->Value());
  return values;
}

TEST(StateChunk, DefaultBlockByteForByte)
{
  auto plugin = MakePlugin();
  iplug::ByteChunk chunk;
  EXPECT_TRUE(plugin->WriteStateChunk(chunk));
  ASSERT_EQ(chunk.Size(), 591);
  ASSERT_EQ(kDefaultDocument.size(), 587u);
  const uint8_t lengthBytes[] = {0x4B, 0x02, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(chunk.GetData(), lengthBytes, 4), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.GetData()) + 4, 587), kDefaultDocument);

  CountingPlugin reader;
  EXPECT_EQ(reader.ReadStateChunk(chunk, 0), 591);
  EXPECT_EQ(Values(reader), Values(*plugin));
  EXPECT_EQ(reader.changes, kParamCount);
  EXPECT_EQ(reader.lastSource, iplug::kPresetRecall);
}

TEST(StateChunk, RoundTripIsBitExactAfterAHeader)
{
  auto writer = MakePlugin();
  writer->GetParam(kParamInputTrim)->Set(-0.0);
  writer->GetParam(kParamRatio)->Set(0.1 + 0.2 + 2.0);
  writer->GetParam(kParamOutputTrim)->Set(-12.345678901234567);
  writer->GetParam(kParamDryWet)->Set(1e-5);
  writer->GetParam(kParamHiss)->Set(0.0);

  iplug::ByteChunk chunk;
  const uint64_t header = 0x1122334455667788;
  chunk.Put(&header);
  writer->WriteStateChunk(chunk);
  const int blockEnd = chunk.Size();
  chunk.Put(&header); // bytes after the block are not looked at

  auto reader = MakePlugin();
  EXPECT_EQ(reader->ReadStateChunk(chunk, 8), blockEnd);
  for (int i = 0; i < kParamCount; ++i)
  {
    const double a = writer->GetParam(i)->Value(), b = reader->GetParam(i)->Value();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << writer->GetParam(i)->GetName();
  }
  EXPECT_TRUE(std::signbit(reader->GetParam(kParamInputTrim)->Value()));
}

struct CoupledCase
{
  const char* label;
  std::vector<std::pair<int, double>> hostChanges;
};

// Values that the handler derives from others (linked output trim, make-up
// out gain) come back as the state holds them, not derived anew, and the
// processing objects follow what came back.
TEST(StateChunk, ARestoreGivesBackDerivedValuesAsSaved)
{
  const CoupledCase cases[] = {
    {"trims, then link I/O", {{kParamInputTrim, -0.3733}, {kParamOutputTrim, 0.33}, {kParamLinkIO, 1}}},
    {"make-up, then out gain", {{kParamThreshold, -20}, {kParamRatio, 4}, {kParamMakeupGain, 1}, {kParamOutGain, 3}}},
    {"link I/O and make-up, then output trim",
     {{kParamLinkIO, 1}, {kParamMakeupGain, 1}, {kParamThreshold, -30}, {kParamInputTrim, -6}, {kParamOutputTrim, 2}}},
    {"both automatic controls, then the target",
     {{kParamAutoGR, 1}, {kParamAutoGain, 1}, {kParamMakeupGain, 1}, {kParamOutGain, -4}, {kParamAutoGainTarget, 2}}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    auto source = MakePlugin();
    for (const auto& [idx, value] : c.hostChanges)
      HostSets(*source, idx, value);
    iplug::ByteChunk saved;
    source->WriteStateChunk(saved);

    RecordingPlugin target;
    target.ReadStateChunk(saved, 0);
    EXPECT_EQ(Values(target), Values(*source));
    EXPECT_TRUE(target.informed.empty()) << "nothing was derived, so the host is told nothing";
    iplug::ByteChunk again;
    target.WriteStateChunk(again);
    const auto text = [](const iplug::ByteChunk& chunk) {
      return std::string(reinterpret_cast<const char*>(chunk.GetData()), size_t(chunk.Size()));
    };
    EXPECT_EQ(text(again), text(saved));

    const double outGain = target.GetParam(kParamOutGain)->Value();
    const double threshold = target.GetParam(kParamThreshold)->Value();
    EXPECT_EQ(target.postStage[1].gain, DbToAmp(outGain));
    EXPECT_EQ(target.compressorChannels[1].thresholdDb, threshold);
    EXPECT_EQ(target.compressorChannels[1].ratio, std::trunc(target.GetParam(kParamRatio)->Value()));
  }
}

struct DocumentCase
{
  const char* label;
  std::string document;
  // Expected values of threshold, "comp. in" and ratio after the read
  // (threshold -10, "comp. in" off and ratio 1 before it).
  double threshold, compIn, ratio;
};

// Documents the JSON path reads; the reader never falls back for these.
TEST(StateChunk, ReadingRulesOfTheJsonPath)
{
  const DocumentCase cases[] = {
    {"only some parameters", R"({"params":[{"name":"ratio","value":4}]})", -10, 0, 4},
    {"null document", "null", -10, 0, 1},
    {"no params", R"({"version":"9"})", -10, 0, 1},
    {"empty object params", R"({"params":{}})", -10, 0, 1},
    {"empty array params", R"({"params":[]})", -10, 0, 1},
    {"name case matters", R"({"params":[{"name":"Threshold","value":-3}]})", -10, 0, 1},
    {"trailing blank in a name", R"({"params":[{"name":"ratio ","value":3}]})", -10, 0, 1},
    {"unknown name skips its value", R"({"params":[{"name":"x","value":"not a number"}]})", -10, 0, 1},
    {"switch 0.5 rounds up", R"({"params":[{"name":"comp. in","value":0.5}]})", -10, 1, 1},
    {"switch -0.5 clamps to 0", R"({"params":[{"name":"comp. in","value":-0.5}]})", -10, 0, 1},
    {"threshold clamped high", R"({"params":[{"name":"threshold","value":12}]})", 0, 0, 1},
    {"threshold clamped low", R"({"params":[{"name":"threshold","value":-75}]})", -60, 0, 1},
    {"no snapping of gains", R"({"params":[{"name":"threshold","value":-12.34}]})", -12.34, 0, 1},
    {"later entry wins", R"({"params":[{"name":"ratio","value":2},{"name":"ratio","value":3}]})", -10, 0, 3},
    {"extra members, no version", R"({"params":[{"name":"ratio","value":3,"unit":""}],"saved":true})", -10, 0, 3},
    {"blanks around the value", " \t\r\n{\"params\":[]}\n ", -10, 0, 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    CountingPlugin plugin;
    plugin.GetParam(kParamThreshold)->Set(-10);
    plugin.GetParam(kParamCompIn)->Set(0);
    const auto chunk = Block(c.document);
    EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
    EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), c.threshold);
    EXPECT_EQ(plugin.GetParam(kParamCompIn)->Value(), c.compIn);
    EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), c.ratio);
    EXPECT_EQ(plugin.changes, kParamCount);
  }
}

// What is neither a state document nor the raw layout stores nothing, runs
// no handler and gives -1: documents that cannot be read, JSON that is not a
// state, and bytes that are no raw layout of ours.
TEST(StateChunk, ChunksThatAreNeitherAStateNorTheRawLayoutChangeNothing)
{
  const std::string entries = R"([{"name":"ratio","value":4},{"name":"threshold","value":-20}])";
  const char* documents[] = {
    R"({"params":[{"name":"ratio","value":4},{"name":"hiss","value":true}]})",
    R"({"params":[{"name":"ratio","value":4},{"name":"hiss","value":"5"}]})",
    R"({"params":[{"name":"ratio","value":4},{"name":"hiss","value":"NaN"}]})",
    R"({"params":[{"name":"ratio","value":4},{"name":"hiss","value":1e999}]})",
    R"({"params":[{"name":"ratio","value":4},{"name":"hiss","value":null}]})",
    R"({"params":[{"name":"ratio","value":4},{"name":"hiss"}]})",
    R"({"params":[{"name":"ratio","value":4},{"name":7,"value":1}]})",
    R"({"params":[{"name":"ratio","value":4},null]})",
    R"({"params":[{"name":"ratio","value":4},5]})",
    R"({"params":{"a":{"name":"ratio","value":4}}})",
    R"({"params":"ratio"})",
    R"({"params":[]} // comment)",
    " \t\r\n{\"params\":[{\"name\":\"ratio\",\"value\":4},{\"name\":\"hiss\",\"value\":false}]}",
    R"([1,2])",
    R"("ratio")",
    "12",
    "",
    "garbage!",
  };
  std::vector<iplug::ByteChunk> chunks;
  for (const char* document : documents)
    chunks.push_back(Block(document));
  chunks.push_back(Block(R"({"params":[)" + entries + "]}"));                   // nested one level too deep
  chunks.push_back(Block(std::string(R"({"params":)") + '\0' + entries + "}")); // cut by a zero byte
  const std::string whole = R"({"params":)" + entries + "}";
  chunks.push_back(BlockWithText(whole, int32_t(whole.size()) + 1));  // length word past the end
  chunks.push_back(BlockWithText(whole.substr(0, 30), int32_t(whole.size())));
  chunks.push_back(BlockWithText(whole, 0));
  chunks.push_back(BlockWithText(whole, -2));
  chunks.push_back(BlockWithText(whole, 0x7FFFFFFF));
  iplug::ByteChunk saved;
  MakePlugin()->WriteStateChunk(saved);
  for (const uint8_t brace : {'x', '['})
  {
    chunks.push_back(saved);
    chunks.back().GetData()[4] = brace;
  }
  chunks.push_back(BlockWithText("", 0)); // four zero bytes
  chunks.push_back(RawLayout(kRawValues, 20));
  for (const double outOfRange : {double(NAN), double(INFINITY), -60.5, 0.25})
  {
    std::array<double, kParamCount> values = kRawValues;
    values[0] = outOfRange;
    chunks.push_back(RawLayout(values));
  }

  for (size_t i = 0; i < chunks.size(); ++i)
  {
    SCOPED_TRACE(i);
    CountingPlugin plugin;
    plugin.GetParam(kParamThreshold)->Set(-10);
    const std::vector<double> before = Values(plugin);
    EXPECT_EQ(plugin.ReadStateChunk(chunks[i], 0), -1);
    EXPECT_EQ(Values(plugin), before);
    EXPECT_EQ(plugin.changes, 0);
  }
}

TEST(StateChunk, ZeroByteCutsTheText)
{
  std::string whole = R"({"params":[{"name":"ratio","value":4}]})";
  std::string cut = whole + std::string("\0garbage", 8);
  CountingPlugin plugin;
  auto chunk = Block(cut);
  EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
  EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 4.0);
  EXPECT_EQ(plugin.changes, kParamCount);
}

TEST(StateChunk, ChunksTooShortForALengthWordChangeNothing)
{
  iplug::ByteChunk empty;
  iplug::ByteChunk three;
  three.PutBytes("{}}", 3);
  const std::pair<const iplug::ByteChunk*, int> reads[] = {{&empty, 0}, {&three, 0}, {&three, -4}, {&three, 1}};
  for (const auto& [chunk, pos] : reads)
  {
    CountingPlugin plugin;
    plugin.GetParam(kParamThreshold)->Set(-10);
    const std::vector<double> before = Values(plugin);
    EXPECT_EQ(plugin.ReadStateChunk(*chunk, pos), -1);
    EXPECT_EQ(Values(plugin), before);
    EXPECT_EQ(plugin.changes, 0);
  }
}

// The raw layout is restored value for value from wherever it starts, its
// stepped values rounded, and the read ends right after its 17 values.
TEST(StateChunk, RawParameterLayoutRestoresValueForValue)
{
  const std::pair<double, const char*> thresholds[] = {
    {0.0, "length word 0"},
    {-24.5, "length word 0, then a zero byte"},
    {-24.3, "length word negative"},
    {-12.34, "length word past the end"},
    {-20.0019, "length word negative, then '|'"},
    {-20.00188, "length word past the end, then '{'"},
    {-20.48095703125, "length word 0, then a blank and '{'"},
  };
  for (const auto& [threshold, bytes] : thresholds)
  {
    for (const int start : {0, 8})
    {
      SCOPED_TRACE(std::string(bytes) + ", at " + std::to_string(start));
      std::array<double, kParamCount> values = kRawValues;
      values[kParamThreshold] = threshold;
      values[kParamCompIn] = 0.7;
      iplug::ByteChunk chunk;
      chunk.PutBytes("header!!", start);
      chunk.PutChunk(RawLayout(values));
      const int32_t after = 1;
      chunk.Put(&after);

      CountingPlugin plugin;
      EXPECT_EQ(plugin.ReadStateChunk(chunk, start), start + 136);
      values[kParamCompIn] = 1.0;
      EXPECT_EQ(Values(plugin), std::vector<double>(values.begin(), values.end()));
      EXPECT_EQ(plugin.changes, kParamCount);
      EXPECT_EQ(plugin.lastSource, iplug::kPresetRecall);
    }
  }
}

// No state of ours is taken for the raw layout, whatever one byte of it is
// changed to: its text is ASCII, and a value whose top byte is an ASCII
// character other than zero is positive, above the ranges of the threshold
// and the target GR, whose top bytes are the text's bytes 3 and 51.
TEST(StateChunk, NoStateOfOursWithAByteChangedIsTakenForTheRawLayout)
{
  CountingPlugin plugin;
  for (const int topByte : {7, 8 * kParamTargetGR + 7})
  {
    for (int ascii = 1; ascii < 0x80; ++ascii)
    {
      iplug::ByteChunk raw = RawLayout(kRawValues);
      raw.GetData()[topByte] = uint8_t(ascii);
      EXPECT_FALSE(plugin.HoldsParameterBlock(raw, 0)) << topByte << ": " << ascii;
    }
  }

  auto writer = MakePlugin();
  for (const auto& [idx, value] : {std::pair{kParamThreshold, -24.5}, {kParamTargetGR, -8.0}, {kParamDryWet, 80.0}})
    writer->GetParam(idx)->Set(value);
  iplug::ByteChunk saved;
  writer->WriteStateChunk(saved);
  // Only the first 136 bytes are ever read as the raw layout.
  for (int pos = 0; pos < 136; ++pos)
  {
    for (int byte = 0; byte < 0x100; ++byte)
    {
      if (byte == saved.GetData()[pos])
        continue;
      iplug::ByteChunk changed = saved;
      changed.GetData()[pos] = uint8_t(byte);
      const int result = plugin.ReadStateChunk(changed, 0);
      ASSERT_TRUE(result == -1 || result == saved.Size()) << "byte " << pos << " changed to " << byte;
    }
  }
}

// A text that is JSON is read as a state or refused, never taken for the
// raw layout, even where the bytes from the start would pass for one.
TEST(StateChunk, AJsonTextIsNeverTakenForTheRawLayout)
{
  // Length word 2, then "[]": a threshold of about -24.4 dB.
  const uint8_t threshold[8] = {2, 0, 0, 0, '[', ']', 0x38, 0xC0};
  std::array<double, kParamCount> values = kRawValues;
  std::memcpy(&values[kParamThreshold], threshold, sizeof threshold);
  iplug::ByteChunk raw = RawLayout(values);

  CountingPlugin plugin;
  ASSERT_TRUE(plugin.HoldsParameterBlock(raw, 0));
  const std::vector<double> before = Values(plugin);
  EXPECT_EQ(plugin.ReadStateChunk(raw, 0), -1);
  EXPECT_EQ(Values(plugin), before);
  EXPECT_EQ(plugin.changes, 0);

  // " {" is no JSON text, so the same layout with it is restored.
  raw.GetData()[4] = ' ';
  raw.GetData()[5] = '{';
  EXPECT_EQ(plugin.ReadStateChunk(raw, 0), 136);
  EXPECT_EQ(plugin.changes, kParamCount);
}

// The raw layout read on its own: a double that is not a number gives its
// parameter nothing, and a layout that breaks off gives nothing at all.
TEST(StateChunk, RawLayoutReaderGivesNoValueThatIsNotFiniteAndNothingWhenCut)
{
  CountingPlugin plugin;
  std::array<double, kParamCount> values = kRawValues;
  values[kParamThreshold] = NAN;
  values[kParamRatio] = INFINITY;
  const std::optional<iplug::StateValues> state = plugin.ReadParameterBlock(RawLayout(values), 0);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->endPos, 136);
  ASSERT_EQ(state->values.size(), size_t(kParamCount));
  EXPECT_FALSE(state->values[kParamThreshold]);
  EXPECT_FALSE(state->values[kParamRatio]);
  EXPECT_EQ(state->values[kParamOutGain], -3.25);

  EXPECT_FALSE(plugin.ReadParameterBlock(RawLayout(kRawValues, 135), 0));
  EXPECT_EQ(plugin.changes, 0);
}

} // namespace
} // namespace tavrel::test
