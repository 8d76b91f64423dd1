/*
 * Checks that ReadStateDocument sorts each text into State, NotJson or OtherJson, and that for a
 * state it gives every parameter an optional value, set only where the text names that parameter.
 * Each case is read by one plugin. Values are compared bit for bit, so a sign of zero and the last
 * bit of a rounded long number both count.
 */
#include "PluginFixture.h"
#include "core/StateDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {
namespace {

using Kind = StateDocument::Kind;

// One row of the table: its label names the failure through SCOPED_TRACE, and parameters missing
// from given must come back without a value.
struct DocumentCase
{
  const char* label;
  std::string text;
  Kind kind;
  // For a state: every parameter it gives a value, with that value.
  std::vector<std::pair<int, double>> given = {};
};

std::string Entry(const std::string& name, const std::string& value)
{
  // The value is pasted in raw, so a case can pass any JSON token or a broken one; Entry("ratio",
  // "3") gives {"params":[{"name":"ratio","value":3}]}.
  return R"({"params":[{"name":")" + name + R"(","value":)" + value + "}]}";
}

// The expected value comes from the JSON library's own parse, so the reader must round a very long
// number exactly as the library does.
double LibraryValue(const std::string& number) { return nlohmann::json::parse(number).get<double>(); }

// The reader, which builds nothing, accepts exactly the JSON that the JSON
// library accepts, and reads numbers to the same bits.
TEST(StateDocument, ReadsWhatTheJsonLibraryReads)
{
  const std::string longThird = "0." + std::string(20000, '3');
  // The digits before the point sit halfway between two neighbouring doubles; the final 1, 2000
  // zeros later, puts the number above that point, so it must round up to 9007199254740994.
  const std::string justAboveHalfway = "9007199254740993." + std::string(2000, '0') + "1";
  // The integer part has 17 + 292 = 309 digits, which is about 1.7976931348623157e308, followed by
  // 2000 nines after the point.
  const std::string nearTheLargest = "17976931348623157" + std::string(292, '0') + "." + std::string(2000, '9');
  const DocumentCase cases[] = {
    {"byte-order mark and blanks", "\xEF\xBB\xBF \n" + Entry("ratio", "3"), Kind::State, {{kParamRatio, 3}}},
    {"broken byte-order mark", "\xEF\xBB{}", Kind::NotJson},
    {"escapes in keys and names", R"({"par\u0061ms":[{"n\u0061me":"Dry\/Wet","value":50}]})", Kind::State, {{kParamDryWet, 50}}},
    {"the later params counts", R"({"params":[5],"params":[{"name":"ratio","value":2}]})", Kind::State, {{kParamRatio, 2}}},
    {"the later params spoils", R"({"params":[{"name":"ratio","value":2}],"params":5})", Kind::OtherJson},
    {"later members of an entry count",
     R"({"params":[{"value":"x","value":2,"name":5,"name":"ratio"}]})", Kind::State, {{kParamRatio, 2}}},
    {"a container where a value is", Entry("ratio", R"({"value":2})"), Kind::OtherJson},
    {"a surrogate pair in a name", Entry(R"(\ud83d\ude00)", "true"), Kind::State},
    {"a high surrogate alone", Entry(R"(\ud83d)", "1"), Kind::NotJson},
    {"a low surrogate alone", Entry(R"(\ude00)", "1"), Kind::NotJson},
    {"four-byte UTF-8", R"({"x":")" "\xF0\x9F\x98\x80" R"("})", Kind::State},
    {"an overlong form", R"({"x":")" "\xC0\xAF" R"("})", Kind::NotJson},
    {"a surrogate in UTF-8", R"({"x":")" "\xED\xA0\x80" R"("})", Kind::NotJson},
    {"past U+10FFFF", R"({"x":")" "\xF4\x90\x80\x80" R"("})", Kind::NotJson},
    {"a sequence cut short", R"({"x":")" "\xE2\x82" R"("})", Kind::NotJson},
    {"a tab inside a string", "{\"x\":\"a\tb\"}", Kind::NotJson},
    {"an integer -0 is +0", Entry("threshold", "-0"), Kind::State, {{kParamThreshold, 0.0}}},
    {"-0.0 keeps its sign", Entry("threshold", "-0.0"), Kind::State, {{kParamThreshold, -0.0}}},
    {"below the smallest double", Entry("threshold", "-1e-400"), Kind::State, {{kParamThreshold, -0.0}}},
    {"the largest double", R"({"x":1.7976931348623157e308})", Kind::State},
    {"past the largest double", R"({"x":1.7976931348623159e308})", Kind::NotJson},
    {"past it by a decade", R"({"x":[1e309]})", Kind::NotJson},
    {"an integer of 400 digits", R"({"x":1)" + std::string(399, '0') + "}", Kind::NotJson},
    {"20,000 digits", Entry("ratio", longThird), Kind::State, {{kParamRatio, LibraryValue(longThird)}}},
    {"digits far past a halfway point", Entry("ratio", justAboveHalfway), Kind::State, {{kParamRatio, 9007199254740994.0}}},
    {"a long number near the largest", Entry("ratio", nearTheLargest), Kind::State, {{kParamRatio, LibraryValue(nearTheLargest)}}},
    {"a zero byte ends the text", std::string("{}\0x", 4), Kind::State},
    {"deep nesting beside params", R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}", Kind::State},
    {"an array", "[]", Kind::OtherJson},
    {"a leading zero", R"({"x":01})", Kind::NotJson},
    {"a trailing comma", R"({"x":[1,]})", Kind::NotJson},
    {"a point without digits", R"({"x":1.})", Kind::NotJson},
    {"a word cut short", R"({"x":tru})", Kind::NotJson},
    {"two values", "{} {}", Kind::NotJson},
    {"a key without a colon", R"({"x" 1})", Kind::NotJson},
  };

  const auto plugin = MakePlugin();
  for (const DocumentCase& c : cases)
  {
    SCOPED_TRACE(c.label);
    const StateDocument document = ReadStateDocument(c.text, *plugin);
    EXPECT_EQ(document.kind, c.kind);
    // Texts that are not states are checked for their kind only.
    if (c.kind != Kind::State)
      continue;
    // A state holds one slot for each parameter, even when the text names none of them.
    ASSERT_EQ(document.values.size(), size_t(kParamCount));
    std::vector<std::optional<double>> expected(kParamCount);
    for (const auto& [idx, value] : c.given)
      expected[size_t(idx)] = value;
    for (int p = 0; p < kParamCount; ++p)
    {
      const std::optional<double>& value = document.values[size_t(p)];
      // A parameter has a value exactly when the case gives it one.
      ASSERT_EQ(value.has_value(), expected[size_t(p)].has_value()) << p;
      if (value)
      {
        // memcmp is used because EXPECT_EQ treats -0.0 and 0.0 as equal, and the "-0.0 keeps its
        // sign" case must tell them apart.
        EXPECT_EQ(std::memcmp(&*value, &*expected[size_t(p)], sizeof(double)), 0) << p << ": " << *value;
      }
    }
  }
}

} // namespace
} // namespace tavrel::test
