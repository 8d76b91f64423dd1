/*
 * Opens UTF-8 paths through the wide-character stream call, without sharing limits.
 */
#include "iplug/Utf8FileOpen.h"
#include "iplug/WideText.h"

#include <share.h>
#include <wchar.h>

namespace iplug {

std::FILE* OpenUtf8Path(const std::string& path, const char* mode)
{
  // Each byte of the mode becomes one wide character.
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfsopen(Utf8ToWide(path).c_str(), wideMode.c_str(), _SH_DENYNO);
}

} // namespace iplug
