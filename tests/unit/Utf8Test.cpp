#include "iplug/Utf8.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace tavrel::test {
namespace {

// Whether the JSON writer of the page documents takes the text with strict
// checking: the names the check lets through are exactly those it can send.
bool JsonWriterTakes(const std::string& text)
{
  try
  {
    nlohmann::json(text).dump();
    return true;
  }
  catch (const nlohmann::json::type_error&)
  {
    return false;
  }
}

TEST(Utf8, WellFormedSequencesOnly)
{
  struct Case
  {
    const char* what;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
    {"empty", "", true},
    {"ASCII and a control character", "Warm\x01", true},
    {"two bytes", "caf\xC3\xA9", true},
    {"three bytes", "\xE2\x82\xAC", true},
    {"four bytes", "\xF0\x9F\x98\x80", true},
    {"largest code point", "\xF4\x8F\xBF\xBF", true},
    {"Latin-1 byte", "caf\xE9", false},
    {"lone continuation", "\x80", false},
    {"byte FF", "bad\xFF", false},
    {"overlong two bytes", "\xC0\xAF", false},
    {"overlong three bytes", "\xE0\x80\xAF", false},
    {"overlong four bytes", "\xF0\x80\x80\xAF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"past the largest code point", "\xF4\x90\x80\x80", false},
    {"lead F5", "\xF5\x80\x80\x80", false},
    {"cut short", "ab\xE2\x82", false},
    {"continuation missing in the middle", "\xE2\x41\xAC", false},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(iplug::IsValidUtf8(c.text), c.valid) << c.what;
    EXPECT_EQ(JsonWriterTakes(c.text), c.valid) << c.what;
  }
}

} // namespace
} // namespace tavrel::test
