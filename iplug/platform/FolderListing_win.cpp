#include "iplug/platform/FolderListing.h"
#include "iplug/platform/WideText.h"

#include <windows.h>

namespace iplug {

namespace {

constexpr size_t kMaxPathLength = 260;

// The names are UTF-8, as the program-file calls read them, so a listed name
// opens its file. A long name that is not valid UTF-16 falls back to the
// entry's short name, else becomes "?".
std::string EntryName(const WIN32_FIND_DATAW& entry)
{
  if (auto name = WideToValidUtf8(entry.cFileName))
    return *name;
  if (entry.cAlternateFileName[0])
    if (auto shortName = WideToValidUtf8(entry.cAlternateFileName))
      return *shortName;
  return "?";
}

std::wstring FullPath(const std::wstring& path)
{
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
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/' && folder.back() != L':')
    folder += L'\\';
  return folder + L'*';
}

} // namespace

std::vector<std::string> ListFolder(const std::string& folder)
{
  std::vector<std::string> names;
  const std::wstring wide = Utf8ToWide(folder);
  if (wide.empty() || wide.size() > kMaxPathLength)
    return names;
  const std::wstring full = FullPath(wide);
  if (full.empty())
    return names;

  WIN32_FIND_DATAW entry;
  const HANDLE search =
    FindFirstFileExW(SearchPattern(full).c_str(), FindExInfoStandard, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do
    names.push_back(EntryName(entry));
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

} // namespace iplug
