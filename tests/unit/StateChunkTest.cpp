#include "PluginFixture.h"
#include "RecordingPlugin.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

// A chunk that starts as a document is read whole or not at all: one it
// cannot read stores nothing, runs no handler and gives -1.
TEST(StateChunk, DocumentsThatCannotBeReadChangeNothing)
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

// Any other chunk is read as today: a document that is not an object still
// goes to the raw reader, which takes the same bytes as doubles: the first
// value it reads is the length word and the first four text bytes.
TEST(StateChunk, ChunksThatDoNotStartAsADocumentGoToTheRawReader)
{
  const char* texts[] = {R"([1,2])", R"("ratio")", "12", ""};
  for (const char* text : texts)
  {
    SCOPED_TRACE(text);
    CountingPlugin plugin;
    const auto chunk = Block(text);
    EXPECT_EQ(plugin.ReadStateChunk(chunk, 0), chunk.Size());
    double firstRaw = 0.0;
    chunk.Get(&firstRaw, 0);
    const iplug::IParam& threshold = *plugin.GetParam(kParamThreshold);
    if (std::isfinite(firstRaw))
    {
      EXPECT_EQ(threshold.Value(), threshold.Constrain(firstRaw));
    }
    EXPECT_EQ(plugin.lastSource, iplug::kPresetRecall);
    EXPECT_EQ(plugin.changes, kParamCount);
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

TEST(StateChunk, RawParameterLayoutRestoresValueForValue)
{
  auto source = MakePlugin();
  source->GetParam(kParamThreshold)->Set(0.0); // a zero first value frames an empty text
  source->GetParam(kParamRatio)->Set(7.5);
  source->GetParam(kParamAutoGainTarget)->Set(3);
  source->GetParam(kParamDryWet)->Set(42.0);
  iplug::ByteChunk raw;
  for (int i = 0; i < kParamCount; ++i)
  {
    const double v = source->GetParam(i)->Value();
    raw.Put(&v);
  }
  ASSERT_EQ(raw.Size(), 136);

  CountingPlugin plugin;
  EXPECT_EQ(plugin.ReadStateChunk(raw, 0), 4);
  EXPECT_EQ(Values(plugin), Values(*source));
  EXPECT_EQ(plugin.changes, kParamCount);
}

TEST(StateChunk, RawValuesThatAreNotFiniteAreNotStored)
{
  CountingPlugin plugin;
  plugin.GetParam(kParamThreshold)->Set(-10);
  iplug::ByteChunk raw;
  const double values[2] = {NAN, INFINITY};
  raw.Put(&values[0]);
  raw.Put(&values[1]);
  EXPECT_EQ(plugin.ReadParameterBlock(raw, 0), -1);
  EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), -10.0);
  EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 1.0);
  EXPECT_EQ(plugin.GetParam(kParamOutGain)->Value(), 0.0);
}

} // namespace
} // namespace tavrel::test
