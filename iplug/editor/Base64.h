#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace iplug {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(const void* data, size_t size);

// Length of the encoded text of `size` bytes, plus one for a terminating zero:
// the size that the page calls print.
size_t Base64SizeWithTerminator(size_t size);

// Decodes from the first character of `text` into `out`, six bits per
// alphabet character, until the first character outside the alphabet ("=",
// a zero byte or anything else) or until `outSize` bytes are written.
// Bytes of `out` beyond what was decoded are left untouched. Returns the
// number of bytes written.
size_t Base64Decode(std::string_view text, uint8_t* out, size_t outSize);

} // namespace iplug
