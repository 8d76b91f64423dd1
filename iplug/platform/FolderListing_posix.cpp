/*
 * Lists a folder with opendir and readdir, copying each name before the next read, and closes the
 * stream once readdir returns null.
 */
#include "iplug/platform/FolderListing.h"

#include <dirent.h>

namespace iplug {

std::vector<std::string> ListFolder(const std::string& folder)
{
  std::vector<std::string> names;
  if (folder.empty())
    return names;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return names;
  while (const dirent* entry = readdir(dir))
    names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

} // namespace iplug
