/*
 * Converts between UTF-8 strings and the zero-terminated UTF-16 buffers of 16-bit units the VST3
 * interface uses, and copies C strings into bounded char buffers. Conversions pass through code
 * points; malformed input becomes U+FFFD. Copies into buffers stop before a character that would
 * not fit, and write a terminator whenever the capacity is nonzero.
 */
#include "iplug/vst3/Vst3Strings.h"

#include <algorithm>
#include <cstring>

namespace iplug::vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos], advancing pos; malformed input
// gives the replacement character.
char32_t DecodeUtf8(const std::string& text, size_t& pos)
{
  const auto lead = uint8_t(text[pos++]);
  if (lead < 0x80)
    return lead;

  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0)
  {
    extra = 1;
    cp = lead & 0x1F;
  }
  else if ((lead & 0xF0) == 0xE0)
  {
    extra = 2;
    cp = lead & 0x0F;
  }
  else if ((lead & 0xF8) == 0xF0)
  {
    extra = 3;
    cp = lead & 0x07;
  }
  else
    return kReplacement;

  for (int i = 0; i < extra; ++i)
  {
    if (pos >= text.size() || (uint8_t(text[pos]) & 0xC0) != 0x80)
      return kReplacement;
    // For lead 0xC3 and continuation 0xA9, (0x03 << 6) | 0x29 gives 0xE9.
    cp = (cp << 6) | (uint8_t(text[pos++]) & 0x3F);
  }
  return cp > 0x10FFFF ? kReplacement : cp;
}

void AppendUtf8(char32_t cp, std::string& out)
{
  if (cp < 0x80)
    out += char(cp);
  else if (cp < 0x800)
  {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  }
  else if (cp < 0x10000)
  {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  else
  {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

} // namespace

void CopyToUtf16(const std::string& utf8, int16_t* dst, size_t capacity)
{
  if (capacity == 0)
    return;
  size_t n = 0;
  size_t pos = 0;
  while (pos < utf8.size())
  {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000)
    {
      // Two slots plus one for the terminator: with capacity 4 a pair fits at n = 1 but not at n =
      // 2.
      if (n + 2 >= capacity)
        break;
      const char32_t v = cp - 0x10000;
      // 0x1F600 gives v = 0xF600, written as 0xD83D and 0xDE00.
      dst[n++] = int16_t(uint16_t(0xD800 + (v >> 10)));
      dst[n++] = int16_t(uint16_t(0xDC00 + (v & 0x3FF)));
    }
    else
    {
      if (n + 1 >= capacity)
        break;
      dst[n++] = int16_t(uint16_t(cp));
    }
  }
  dst[n] = 0;
}

std::string Utf16ToUtf8(const int16_t* src, size_t capacity)
{
  std::string out;
  for (size_t i = 0; i < capacity && src[i] != 0; ++i)
  {
    const auto unit = uint16_t(src[i]);
    char32_t cp = unit;
    // A high surrogate in the last slot has no partner to read and becomes the replacement
    // character.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < capacity)
    {
      const auto low = uint16_t(src[i + 1]);
      if (low >= 0xDC00 && low < 0xE000)
      {
        cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
      else
        cp = kReplacement;
    }
    else if (unit >= 0xD800 && unit < 0xE000)
      cp = kReplacement;
    AppendUtf8(cp, out);
  }
  return out;
}

void CopyToChars(const char* src, char* dst, size_t capacity)
{
  if (capacity == 0)
    return;
  // Truncates to capacity - 1 bytes, so a capacity of 1 yields just the terminator.
  const size_t n = std::min(std::strlen(src), capacity - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

} // namespace iplug::vst3
