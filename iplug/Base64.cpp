/*
 * Converts bytes to padded base64 text with the '+' '/' alphabet and back; SextetOf inverts
 * kAlphabet for the decoder.
 */
#include "iplug/Base64.h"

namespace iplug {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

} // namespace

std::string Base64Encode(const void* data, size_t size)
{
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve(Base64SizeWithTerminator(size) - 1);
  for (size_t i = 0; i < size; i += 3)
  {
    // Three bytes give four characters; a final group of one or two bytes pads with two or one
    // '=', so the single byte 0x4D becomes "TQ==".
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
  // Whole four-character groups plus one for a terminator: 1 byte gives 5, 0 bytes give 1.
  return 4 * ((size + 2) / 3) + 1;
}

size_t Base64Decode(std::string_view text, uint8_t* out, size_t outSize)
{
  size_t written = 0;
  uint32_t bits = 0;
  int nBits = 0;
  for (const char c : text)
  {
    const int sextet = SextetOf(c);
    // Stops at any character outside the alphabet, padding included, or once out is full; "TQ=="
    // gives twelve bits, emits one byte 0x4D and drops the four left over.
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
