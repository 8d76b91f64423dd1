#include "StateRestoreTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavrel::test {

namespace {

using Values = std::array<double, kStateParams>;
using nlohmann::json;

constexpr const char* kNames[kStateParams] = {
  "threshold",  "ratio",       "out gain", "comp. in",  "analog",           "hiss",   "target GR",
  "auto GR",    "input trim",  "output trim", "link I/O", "makeup gain",    "auto gain",
  "auto gain target", "Bypass", "oversampling", "Dry/Wet"};
constexpr double kMin[kStateParams] = {-60, 1, -20, 0, 0, 0, -20, 0, -30, -30, 0, 0, 0, 0, 0, 0, 0};
constexpr double kMax[kStateParams] = {0, 20, 20, 1, 1, 1, 0, 1, 15, 15, 1, 1, 1, 3, 1, 3, 100};

// What a user saved: no value is its default, and nothing is coupled (link
// I/O and make-up gain are off), so a restore leaves exactly these.
constexpr Values kSaved = {-24.5, 4.0, 3.0, 1, 1, 0, -8.0, 0, -2.5, 1.5, 0, 0, 0, 2, 0, 2, 80.0};

// The raw layout's values, after its first: the threshold, whose bytes
// are the first eight and so make the length word and what follows it.
constexpr Values kRaw = {0.0, 7.5, -3.25, 1, 0, 1, -12.5, 0, 4.5, -6.0, 0, 0, 0, 1, 0, 3, 42.0};

std::vector<uint8_t> Block(const std::string& text, int32_t length)
{
  std::vector<uint8_t> block(4 + text.size());
  const auto n = uint32_t(length);
  const uint8_t lengthBytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  std::memcpy(block.data(), lengthBytes, 4);
  std::memcpy(block.data() + 4, text.data(), text.size());
  return block;
}

std::vector<uint8_t> Block(const std::string& text) { return Block(text, int32_t(text.size())); }

std::string Document(const json& params) { return json{{"params", params}, {"version", "1.0.0"}}.dump(); }

json SavedEntries()
{
  json entries = json::array();
  for (int i = 0; i < kStateParams; ++i)
    entries.push_back({{"name", kNames[i]}, {"value", kSaved[size_t(i)]}});
  return entries;
}

// The saved document with the ratio's value written as `value`.
std::string WithRatioValue(const std::string& value)
{
  std::string text = Document(SavedEntries());
  const std::string ratio = R"({"name":"ratio","value":4.0})";
  text.replace(text.find(ratio), ratio.size(), R"({"name":"ratio","value":)" + value + "}");
  return text;
}

std::vector<uint8_t> RawLayout(const Values& values)
{
  std::vector<uint8_t> bytes(sizeof(double) * kStateParams);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

} // namespace

std::vector<StateRow> StateRows()
{
  const std::vector<uint8_t> saved = Block(Document(SavedEntries()));
  std::vector<StateRow> rows = {{"a state as the plug-in writes it", saved, false, kSaved}};

  const size_t size = saved.size();
  for (size_t cut : {size_t(5), size_t(6), size_t(12), size / 8, size / 4, size * 3 / 8, size / 2, size * 5 / 8,
                     size * 3 / 4, size - 1})
    rows.push_back({"cut to " + std::to_string(cut) + " bytes", {saved.begin(), saved.begin() + long(cut)}, true, {}});

  json byName = json::object();
  for (int i = 0; i < kStateParams; ++i)
    byName[kNames[i]] = kSaved[size_t(i)];
  rows.push_back({"params nested one level too deep", Block(Document(json::array({SavedEntries()}))), false, {}});
  for (const char* value : {"true", "\"5\"", "\"NaN\"", "1e999"})
    rows.push_back({std::string("a value of ") + value, Block(WithRatioValue(value)), false, {}});
  rows.push_back({"params an object", Block(Document(byName)), false, {}});

  rows.push_back({"an empty chunk", {}, true, {}});
  rows.push_back({"3 bytes", {saved.begin(), saved.begin() + 3}, true, {}});
  const std::string text = Document(SavedEntries());
  rows.push_back({"a length word past the end", Block(text, int32_t(text.size()) + 100), false, {}});

  rows.push_back({"the state with its brace changed to x", saved, false, {}});
  rows.back().bytes[4] = 'x';
  rows.push_back({"the state with its brace changed to [", saved, false, {}});
  rows.back().bytes[4] = '[';
  rows.push_back({"a framed garbage!", Block("garbage!"), false, {}});
  rows.push_back({"4 zero bytes", Block(""), false, {}});
  rows.push_back({"the raw layout cut to 20 bytes", RawLayout(kRaw), true, {}});
  rows.back().bytes.resize(20);

  // Thresholds whose bytes, read as a length word and what follows it,
  // frame nothing, reach outside the chunk either way, or begin with '{'
  // or with a blank and '{'.
  for (const double threshold : {0.0, -24.5, -24.3, -12.34, -20.0019, -20.00188, -20.48095703125})
  {
    Values raw = kRaw;
    raw[0] = threshold;
    rows.push_back({"the raw layout with threshold " + std::to_string(threshold), RawLayout(raw), false, raw});
  }
  return rows;
}

StateRow WrittenState() { return StateRows().front(); }

double NormalizedValue(int paramIdx, double plain)
{
  return (plain - kMin[paramIdx]) / (kMax[paramIdx] - kMin[paramIdx]);
}

std::string ValueText(double normalized)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", normalized);
  return text;
}

std::vector<double> EachParameter(const std::function<double(int)>& valueOf)
{
  std::vector<double> values;
  for (int i = 0; i < kStateParams; ++i)
    values.push_back(valueOf(i));
  return values;
}

std::vector<float> Joined(const std::vector<std::vector<float>>& channels)
{
  std::vector<float> samples;
  for (const auto& channel : channels)
    samples.insert(samples.end(), channel.begin(), channel.end());
  return samples;
}

void CheckStateRows(const std::function<std::unique_ptr<StateTarget>()>& make, double tolerance)
{
  constexpr unsigned kSeed = 510;
  constexpr int kBlocks = 4;
  // Settings of neither the saved state nor the defaults, and a signal the
  // compressor works on: a handler run that a refusal must not make (a
  // reset of the oversampler, of the gain-reduction hold) shows in the audio.
  const std::pair<int, double> settings[] = {{0, 0.5}, {1, 3.0 / 19.0}, {9, 0.6}, {15, 1.0 / 3.0}, {16, 0.75}};
  const auto setUp = [&] {
    std::srand(kSeed);
    std::unique_ptr<StateTarget> target = make();
    for (const auto& [idx, normalized] : settings)
      target->SetFromHost(idx, normalized);
    for (int b = 0; b < kBlocks; ++b)
      target->Process();
    return target;
  };

  for (const StateRow& row : StateRows())
  {
    SCOPED_TRACE(row.what);
    const std::unique_ptr<StateTarget> loaded = setUp();
    const std::vector<double> before = loaded->HostValues();
    const std::vector<uint8_t> savedBefore = loaded->Saved();
    const Told told = loaded->Load(row);

    if (const std::optional<Values> expected = loaded->Expected(row))
    {
      EXPECT_EQ(told, loaded->ToldOnRestore());
      const std::vector<double> after = loaded->HostValues();
      ASSERT_EQ(after.size(), size_t(kStateParams));
      for (int i = 0; i < kStateParams; ++i)
        EXPECT_NEAR(after[size_t(i)], NormalizedValue(i, (*expected)[size_t(i)]), tolerance) << kNames[i];
      continue;
    }

    EXPECT_EQ(told, loaded->ToldOnRefusal());
    EXPECT_EQ(loaded->HostValues(), before);
    EXPECT_EQ(loaded->Saved(), savedBefore);
    const std::unique_ptr<StateTarget> untouched = setUp();
    for (int b = 0; b < kBlocks; ++b)
      ASSERT_EQ(loaded->Process(), untouched->Process()) << "block " << b;
  }
}

} // namespace tavrel::test
