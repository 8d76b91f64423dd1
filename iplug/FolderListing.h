#pragma once
#include <string>
#include <vector>

namespace iplug {

// The names of every entry directly in a folder (files, folders, "." and
// ".."), in the order the platform lists them. An empty path, or a folder
// that cannot be listed, gives no names. Windows: a name the plain C locale
// cannot narrow falls back to the entry's short name, else becomes "?".
std::vector<std::string> ListFolder(const std::string& folder);

} // namespace iplug
