#pragma once
#include <windows.h>

#include <string>

namespace tavrel::wintest {

// A DLL loaded with LoadLibraryW, freed with the object.
class Win32Module
{
public:
  explicit Win32Module(const std::wstring& path);
  ~Win32Module();
  Win32Module(const Win32Module&) = delete;
  Win32Module& operator=(const Win32Module&) = delete;

  bool IsLoaded() const { return mHandle != nullptr; }
  // The exported function of that name, or null.
  template <typename Function>
  Function Find(const char* name) const
  {
    return mHandle ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(mHandle, name))) : nullptr;
  }

private:
  HMODULE mHandle;
};

// A path relative to the folder of the running program.
std::wstring BesideProgram(const std::wstring& relativePath);

} // namespace tavrel::wintest
