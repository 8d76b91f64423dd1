/*
 * Passes the UTF-8 path's bytes and the mode straight to fopen.
 */
#include "iplug/Utf8FileOpen.h"

namespace iplug {

std::FILE* OpenUtf8Path(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

} // namespace iplug
