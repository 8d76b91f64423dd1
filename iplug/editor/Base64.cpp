/*
 * Turns bytes into base64 text and back. Encoding packs up to three bytes into a 24-bit group and
 * emits four alphabet characters, padding short tails with "=". Decoding looks each character up
 * in a table built at compile time. A fast loop takes whole groups of four, and a bit accumulator
 * then takes what is left.
 */
#include "iplug/editor/Base64.h"

#include <array>

namespace iplug {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character's six bits, or -1 outside the alphabet.
constexpr std::array<int8_t, 256> kSextets = [] {
  std::array<int8_t, 256> sextets{};
  sextets.fill(-1);
  for (int i = 0; i < 64; ++i)
    sextets[uint8_t(kAlphabet[i])] = int8_t(i);
  return sextets;
}();

// The uint8_t cast makes chars above 127 index 128 to 255, never a negative index.
int SextetOf(char c) { return kSextets[uint8_t(c)]; }

} // namespace

std::string Base64Encode(const void* data, size_t size)
{
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve(Base64SizeWithTerminator(size) - 1);
  for (size_t i = 0; i < size; i += 3)
  {
    // Size 4 gives a group of 3, then a group of 1 that emits two characters and "==".
    const size_t n = size - i < 3 ? size - i : 3;
    uint32_t group = uint32_t(bytes[i]) << 16;
    if (n > 1)
      group |= uint32_t(bytes[i + 1]) << 8;
    if (n > 2)
      group |= bytes[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += n > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

size_t Base64SizeWithTerminator(size_t size)
{
  // Size 4: 4 * (6 / 3) + 1 = 9.
  return 4 * ((size + 2) / 3) + 1;
}

size_t Base64Decode(std::string_view text, uint8_t* out, size_t outSize)
{
  size_t written = 0;
  size_t read = 0;
  // Whole groups of four characters while they and their three bytes fit;
  // the page document is half a megabyte of them.
  for (; read + 4 <= text.size() && written + 3 <= outSize; read += 4, written += 3)
  {
    const int a = SextetOf(text[read]), b = SextetOf(text[read + 1]), c = SextetOf(text[read + 2]),
              d = SextetOf(text[read + 3]);
    // Any -1 sets the sign bit of the OR. The tail loop still decodes the valid characters before
    // it.
    if ((a | b | c | d) < 0)
      break;
    const uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    out[written] = uint8_t(group >> 16);
    out[written + 1] = uint8_t(group >> 8);
    out[written + 2] = uint8_t(group);
  }
  uint32_t bits = 0;
  int nBits = 0;
  // Each sextet adds six bits, and a byte is emitted once eight gather. "QQ" gives one byte, and
  // its last four bits are dropped.
  for (const char c : text.substr(read))
  {
    const int sextet = SextetOf(c);
    if (sextet < 0 || written == outSize)
      break;
    bits = (bits << 6) | uint32_t(sextet);
    nBits += 6;
    if (nBits >= 8)
    {
      nBits -= 8;
      out[written++] = uint8_t(bits >> nBits);
      bits &= (1u << nBits) - 1;
    }
  }
  return written;
}

} // namespace iplug
