#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace iplug {

// The whole content of a regular file whose path is UTF-8 text, when it
// holds at most maxBytes. A FIFO, a device, a folder, a missing file, a file
// beyond maxBytes (checked before anything is read) or a failed read gives
// nothing, and opening never waits for another process. Linux: the path's
// bytes go to the file system unchanged. Windows: the path is converted to
// UTF-16 (bytes that are not valid UTF-8 become U+FFFD) and the file is
// opened without sharing restrictions, so writers may replace it meanwhile.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes);

// The platforms' common step: calls readSome (bytes read into the buffer, 0
// at the end of the file, -1 on failure) until the end of the file, one byte
// beyond maxBytes at most, so that a file that grew after its size was
// checked is refused as well.
std::optional<std::string> ReadAtMost(size_t maxBytes, const std::function<long long(char*, size_t)>& readSome);

} // namespace iplug
