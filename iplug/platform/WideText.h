#pragma once
// Conversions between the UTF-8 text the framework keeps and the UTF-16 text
// of the Windows interfaces. Windows builds only.
#include <optional>
#include <string>

namespace iplug {

std::string WideToUtf8(const wchar_t* text);

// Nothing when the text is not valid UTF-16 (a surrogate without its pair).
std::optional<std::string> WideToValidUtf8(const wchar_t* text);

// Bytes that are not valid UTF-8 become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

} // namespace iplug
