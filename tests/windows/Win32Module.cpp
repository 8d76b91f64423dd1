/*
 * Ties a loaded DLL's lifetime to an object, and resolves paths against the running executable's
 * folder.
 */
#include "Win32Module.h"

#include <algorithm>

namespace tavrel::wintest {

Win32Module::Win32Module(const std::wstring& path)
  : mHandle(LoadLibraryW(path.c_str()))
{
}

Win32Module::~Win32Module()
{
  if (mHandle)
    FreeLibrary(mHandle);
}

std::wstring BesideProgram(const std::wstring& relativePath)
{
  wchar_t program[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring folder(program, length);
  // Keeps the trailing separator; with none, npos + 1 wraps to zero and the folder is empty.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  std::wstring path = folder + relativePath;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

} // namespace tavrel::wintest
