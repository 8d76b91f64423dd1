#include "iplug/platform/SettingsFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>

namespace iplug {

namespace {

// Empty when neither XDG_DATA_HOME nor HOME is an absolute path: a relative
// or missing one would put the folder under the current directory or at the
// filesystem root.
std::string UserDataFolder()
{
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/')
    return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home == '/')
    return std::string(home) + "/.local/share";
  return {};
}

void MakeParents(const std::string& path, mode_t mode)
{
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0)
    return;
  const auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0)
    MakeParents(path.substr(0, slash), mode);
  mkdir(path.c_str(), mode);
}

} // namespace

std::string GetSettingsFolder(const char* pluginName)
{
  const std::string dataFolder = UserDataFolder();
  return dataFolder.empty() ? std::string() : dataFolder + "/" + pluginName;
}

void CreateFolderIfMissing(const std::string& path)
{
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0)
    return;
  const auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0)
    MakeParents(path.substr(0, slash), 0700);
  mkdir(path.c_str(), 0777);
}

} // namespace iplug
