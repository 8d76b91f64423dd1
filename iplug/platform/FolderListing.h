#pragma once
#include <string>
#include <vector>

namespace iplug {

// The names of every entry directly in a folder (files, folders, "." and
// ".."), in the order the platform lists them. An empty path, or a folder
// that cannot be listed, gives no names. POSIX: the names are the file
// system's bytes. Windows: the path and the names are UTF-8, as the file
// calls read paths; a name that is not valid UTF-16 falls back to the
// entry's short name, else becomes "?".
std::vector<std::string> ListFolder(const std::string& folder);

} // namespace iplug
