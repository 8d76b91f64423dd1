/*
 * Checks the Base64 helpers: padded encoding and the buffer size it needs with a terminator,
 * decoding that stops at the first non-alphabet character or when the output buffer is full and
 * returns the bytes written, and a round trip of all 256 byte values.
 */
#include "iplug/editor/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iplug {
namespace {

TEST(Base64, EncodesWithPaddingAndPrintsSizeWithTerminator)
{
  struct Case
  {
    std::string bytes;
    std::string text;
    size_t printedSize;
  };
  const Case cases[] = {
    {"", "", 1},
    {"[]", "W10=", 5},
    {"abc", "YWJj", 5},
    {"abcd", "YWJjZA==", 9},
    {std::string("\xfb\xff\x00", 3), "+/8A", 5},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Base64Encode(c.bytes.data(), c.bytes.size()), c.text);
    EXPECT_EQ(Base64SizeWithTerminator(c.bytes.size()), c.printedSize) << c.text;
  }
  // The size with terminator is 4·ceil(n/3) + 1: 170 bytes make 57 groups, 228 characters plus 1
  // gives 229.
  EXPECT_EQ(Base64SizeWithTerminator(170), 229u);
  EXPECT_EQ(Base64Encode(std::string(170, 'x').data(), 170).size() + 1, 229u);
}

TEST(Base64, DecodeStopsAtFirstCharacterOutsideAlphabetOrWhenFull)
{
  struct Case
  {
    std::string text;
    size_t outSize;
    std::string expected; // the whole output buffer, zero-filled beforehand
    size_t written;
  };
  // 'YW*j' stops at '*', yet 'YW' already carries 12 bits, enough for one whole byte 'a'; padding
  // '=' and an embedded NUL end the decode the same way.
  const Case cases[] = {
    {"YWJjZA==", 6, std::string("abcd\0\0", 6), 4},
    {"YWJj", 3, "abc", 3},
    {"YWJj", 2, "ab", 2},
    {"YW*j", 3, std::string("a\0\0", 3), 1},
    {std::string("YWJj\0ZA", 7), 4, std::string("abc\0", 4), 3},
    {"+/8A", 3, std::string("\xfb\xff\x00", 3), 3},
    {"", 2, std::string(2, '\0'), 0},
  };
  for (const Case& c : cases)
  {
    std::vector<uint8_t> out(c.outSize, 0);
    const size_t written = Base64Decode(c.text, out.data(), out.size());
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.text;
    EXPECT_EQ(written, c.written) << c.text;
  }
}

TEST(Base64, RoundTripsEveryByteValue)
{
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes += char(i);
  const std::string text = Base64Encode(bytes.data(), bytes.size());
  std::vector<uint8_t> out(bytes.size(), 0);
  ASSERT_EQ(Base64Decode(text, out.data(), out.size()), bytes.size());
  EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
}

} // namespace
} // namespace iplug
