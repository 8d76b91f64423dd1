/*
 * Drains a read callback into a buffer one byte larger than the limit. If that spare byte gets
 * filled, the file is too large.
 */
#include "iplug/platform/RegularFileRead.h"

namespace iplug {

std::optional<std::string> ReadAtMost(size_t maxBytes, const std::function<long long(char*, size_t)>& readSome)
{
  // With maxBytes 4, the buffer holds 5 bytes; reading all 5 means the file outgrew the limit, so
  // the result is nothing.
  std::string bytes(maxBytes + 1, '\0');
  size_t length = 0;
  while (length < bytes.size())
  {
    const long long n = readSome(bytes.data() + length, bytes.size() - length);
    if (n < 0)
      return std::nullopt;
    // End of file before the buffer is full; the length read so far is the content.
    if (n == 0)
      break;
    length += size_t(n);
  }
  if (length > maxBytes)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

} // namespace iplug
