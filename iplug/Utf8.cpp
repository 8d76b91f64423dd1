#include "iplug/Utf8.h"

#include <cstdint>

namespace iplug {

bool IsValidUtf8(std::string_view text)
{
  for (size_t i = 0; i < text.size();)
  {
    const auto lead = uint8_t(text[i]);
    if (lead < 0x80)
    {
      ++i;
      continue;
    }
    // The bytes that follow the lead, and the range of the first of them,
    // which rules out overlong forms, surrogates and code points past U+10FFFF.
    size_t follow = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
      follow = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
      follow = 2;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
      follow = 3;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
      return false;

    if (text.size() - i <= follow)
      return false;
    for (size_t k = 1; k <= follow; ++k)
    {
      const auto byte = uint8_t(text[i + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
        return false;
    }
    i += follow + 1;
  }
  return true;
}

} // namespace iplug
