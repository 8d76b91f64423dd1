#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace iplug::vst3 {

// UTF-8 text into a zero-terminated UTF-16 field of `capacity` units,
// cut at a character boundary when it does not fit.
void CopyToUtf16(const std::string& utf8, int16_t* dst, size_t capacity);

// A zero-terminated UTF-16 field of at most `capacity` units as UTF-8.
std::string Utf16ToUtf8(const int16_t* src, size_t capacity);

// Zero-terminated copy into a fixed char field, cut when it does not fit.
void CopyToChars(const char* src, char* dst, size_t capacity);

} // namespace iplug::vst3
