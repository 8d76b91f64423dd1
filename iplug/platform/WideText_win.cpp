/*
 * Converts between UTF-16 and UTF-8 with the Win32 code-page calls. Each first asks for the size
 * it needs and then converts into a buffer of exactly that size.
 */
#include "iplug/platform/WideText.h"

#include <windows.h>

namespace iplug {

std::string WideToUtf8(const wchar_t* text)
{
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // With -1 as the length, the size includes the terminating null, so 1 means an empty string and
  // 0 a failed call; both give an empty result.
  if (size <= 1)
    return {};
  std::string utf8(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  // Drops the null that the conversion wrote at the end.
  utf8.resize(size_t(size - 1));
  return utf8;
}

std::optional<std::string> WideToValidUtf8(const wchar_t* text)
{
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  // With WC_ERR_INVALID_CHARS, an unpaired surrogate makes the size call return 0, which gives
  // nothing.
  if (size <= 0)
    return std::nullopt;
  std::string utf8(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(size_t(size - 1));
  return utf8;
}

// Without MB_ERR_INVALID_CHARS the conversion puts U+FFFD in place of every
// invalid sequence instead of failing.
std::wstring Utf8ToWide(const std::string& text)
{
  if (text.empty())
    return {};
  // The explicit length leaves the null out, so the result needs no trimming.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
  return wide;
}

} // namespace iplug
