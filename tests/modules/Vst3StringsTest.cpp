// Text crossing the binary interface: UTF-8 inside, UTF-16 fields outside.
#include "iplug/vst3/Vst3Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using iplug::vst3::CopyToChars;
using iplug::vst3::CopyToUtf16;
using iplug::vst3::Utf16ToUtf8;

// Each text goes into a 128-unit field and comes back out unchanged, from empty through plain
// ASCII to multi-byte UTF-8 sequences.
TEST(Vst3Strings, RoundTripsThroughUtf16)
{
  for (const std::string text : {"", "threshold", "Dry/Wet", "Größe", "\xE2\x80\x94 dB", "\xF0\x9F\x8E\x9B knob"})
  {
    int16_t field[128];
    CopyToUtf16(text, field, 128);
    EXPECT_EQ(Utf16ToUtf8(field, 128), text);
  }
}

TEST(Vst3Strings, EncodesOutsideTheBasicPlaneAsASurrogatePair)
{
  int16_t field[4];
  CopyToUtf16("\xF0\x9F\x8E\x9B", field, 4);
  EXPECT_EQ(uint16_t(field[0]), 0xD83C);
  EXPECT_EQ(uint16_t(field[1]), 0xDF9B);
  EXPECT_EQ(field[2], 0);
}

// Four units leave room for three plus the terminator: after "ab" the pair would also need the
// last unit, so it is dropped whole, and "abcdef" keeps "abc".
TEST(Vst3Strings, CutsLongTextAtACharacterBoundaryAndTerminatesIt)
{
  int16_t field[4];
  CopyToUtf16("ab\xF0\x9F\x8E\x9B", field, 4);
  EXPECT_EQ(Utf16ToUtf8(field, 4), "ab") << "half a surrogate pair is never written";

  CopyToUtf16("abcdef", field, 4);
  EXPECT_EQ(Utf16ToUtf8(field, 4), "abc");

  char chars[4];
  CopyToChars("abcdef", chars, sizeof chars);
  EXPECT_STREQ(chars, "abc");
}

// A lead byte with nothing after it becomes one replacement unit after 'a'; a lone surrogate
// decodes to a replacement character; without a terminator, reading stops at the given length of
// 2.
TEST(Vst3Strings, MalformedInputBecomesReplacementCharacters)
{
  int16_t field[8];
  CopyToUtf16("a\xC3", field, 8);
  EXPECT_EQ(uint16_t(field[1]), 0xFFFD);

  const int16_t loneSurrogate[] = {int16_t(0xD800), 'x', 0};
  EXPECT_EQ(Utf16ToUtf8(loneSurrogate, 3), "\xEF\xBF\xBDx");

  const int16_t unterminated[] = {'a', 'b'};
  EXPECT_EQ(Utf16ToUtf8(unterminated, 2), "ab");
}

} // namespace
} // namespace tavrel::test
