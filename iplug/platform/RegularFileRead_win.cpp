#include "iplug/platform/RegularFileRead.h"
#include "iplug/platform/WideText.h"

#include <windows.h>

namespace iplug {

// Device names (CON, COM1, NUL and the like) open devices rather than files;
// only a file on a disk is read.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes)
{
  if (path.empty())
    return std::nullopt;
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE file =
    CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  LARGE_INTEGER fileSize;
  std::optional<std::string> bytes;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &fileSize) && fileSize.QuadPart >= 0 &&
      ULONGLONG(fileSize.QuadPart) <= maxBytes)
  {
    bytes = ReadAtMost(maxBytes, [file](char* buffer, size_t size) {
      DWORD n = 0;
      const DWORD wanted = size > MAXDWORD ? MAXDWORD : DWORD(size);
      return ReadFile(file, buffer, wanted, &n, nullptr) ? static_cast<long long>(n) : -1LL;
    });
  }
  CloseHandle(file);
  return bytes;
}

} // namespace iplug
