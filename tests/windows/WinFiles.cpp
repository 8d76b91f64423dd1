/*
 * Small Win32 file helpers for the tests. They find the shell's local application data folder and
 * the plug-in's folder inside it, tell files from folders, read and write whole files, and remove
 * a flat folder. A file that cannot be opened reads as empty, and a failed write or deletion is
 * ignored.
 */
#include "WinFiles.h"

#include <shlobj.h>
#include <windows.h>

namespace tavrel::wintest {

std::wstring LocalAppDataFolder()
{
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder);
  return folder;
}

std::wstring SettingsFolderPath() { return LocalAppDataFolder() + L"\\TavrelT510"; }

bool IsFolder(const std::wstring& path)
{
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it is ruled out
  // first; the same holds in IsFile.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path)
{
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
  std::vector<uint8_t> bytes;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return bytes;
  uint8_t buffer[4096];
  DWORD count = 0;
  // ReadFile reports zero bytes at end of file, so the loop ends there or on a failed read.
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
    bytes.insert(bytes.end(), buffer, buffer + count);
  CloseHandle(file);
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
  // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps other openers out until it is
  // closed.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

void RemoveFolder(const std::wstring& path)
{
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE)
  {
    // Only files are deleted, and subfolders, including . and .., are skipped, so RemoveDirectoryW
    // succeeds only if the folder held no subfolders.
    do
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileW((path + L"\\" + entry.cFileName).c_str());
    while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

} // namespace tavrel::wintest
