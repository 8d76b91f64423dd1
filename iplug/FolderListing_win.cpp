/*
 * Lists a folder on Windows through the wide find API: the narrow path is widened byte by byte,
 * made absolute and turned into a "folder\*" pattern, and each found name is narrowed back, with
 * fallbacks.
 */
#include "iplug/FolderListing.h"

#include <windows.h>

#include <optional>

namespace iplug {

namespace {

constexpr size_t kMaxNameLength = 260;

// Each byte becomes the character with that code.
std::optional<std::wstring> WidenBytes(const std::string& text)
{
  if (text.size() > kMaxNameLength)
    return std::nullopt;
  std::wstring wide;
  for (const char c : text)
    wide.push_back(wchar_t(static_cast<unsigned char>(c)));
  return wide;
}

// The plain C locale's narrowing: U+0000 to U+00FF become the byte of the
// same value, anything else cannot be narrowed.
std::optional<std::string> NarrowInCLocale(const wchar_t* name)
{
  std::string narrow;
  for (; *name; ++name)
  {
    // Rejects any character above U+00FF and names longer than kMaxNameLength.
    if (*name > 0xFF || narrow.size() == kMaxNameLength)
      return std::nullopt;
    narrow.push_back(char(*name));
  }
  return narrow;
}

std::string EntryName(const WIN32_FIND_DATAW& entry)
{
  if (auto name = NarrowInCLocale(entry.cFileName))
    return *name;
  if (entry.cAlternateFileName[0])
    if (auto shortName = NarrowInCLocale(entry.cAlternateFileName))
      return *shortName;
  return "?";
}

std::wstring FullPath(const std::wstring& path)
{
  // With no buffer the first call returns the size including the terminator, the second the length
  // without it; a length not below size means the path did not fit, and it is dropped.
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full;
}

std::wstring SearchPattern(std::wstring folder)
{
  // Adds a backslash unless the path already ends in a separator or colon: C:\Music becomes
  // C:\Music\*.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/' && folder.back() != L':')
    folder += L'\\';
  return folder + L'*';
}

} // namespace

std::vector<std::string> ListFolder(const std::string& folder)
{
  std::vector<std::string> names;
  const auto wide = WidenBytes(folder);
  if (folder.empty() || !wide)
    return names;
  const std::wstring full = FullPath(*wide);
  if (full.empty())
    return names;

  WIN32_FIND_DATAW entry;
  const HANDLE search =
    FindFirstFileExW(SearchPattern(full).c_str(), FindExInfoStandard, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  // A do-while, since FindFirstFileExW has already filled entry with the first match.
  do
    names.push_back(EntryName(entry));
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

} // namespace iplug
