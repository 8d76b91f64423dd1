/*
 * Creates a temporary folder once per process, on the first call, and points XDG_DATA_HOME at it;
 * later calls return the same path.
 */
#include "FuzzEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace tavrel::fuzz {

const std::string& PrivateDataFolder()
{
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-fuzz-XXXXXX").string();
    std::string dir = mkdtemp(pattern.data());
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    return dir;
  }();
  return folder;
}

} // namespace tavrel::fuzz
