#include "iplug/platform/SettingsFolder.h"
#include "iplug/platform/WideText.h"

#include <direct.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <windows.h>

namespace iplug {

std::string GetSettingsFolder(const char* pluginName)
{
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder)))
    return {};
  return WideToUtf8(folder) + "\\" + pluginName;
}

// The C runtime reads these narrow paths in the ANSI code page.
void CreateFolderIfMissing(const std::string& path)
{
  if (path.empty())
    return;
  struct _stat st;
  if (_stat(path.c_str(), &st) == 0)
    return;
  _mkdir(path.c_str());
}

} // namespace iplug
