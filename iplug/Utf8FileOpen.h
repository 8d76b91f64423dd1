#pragma once
#include <cstdio>
#include <string>

namespace iplug {

// Opens a file whose path is UTF-8 text, with a C stream mode ("rb", "wb").
// Linux: the path's bytes go to the file system unchanged. Windows: the path
// is converted to UTF-16 (bytes that are not valid UTF-8 become U+FFFD) and
// the file is opened without sharing restrictions. On failure errno tells why.
std::FILE* OpenUtf8Path(const std::string& path, const char* mode);

} // namespace iplug
