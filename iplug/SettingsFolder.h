#pragma once
#include <string>

namespace iplug {

// The per-user folder for a plug-in's own files, without a trailing
// separator. Linux: $XDG_DATA_HOME/<name>, by default ~/.local/share/<name>.
std::string GetSettingsFolder(const char* pluginName);

// Creates the folder when stat fails: one level, mode 0777 filtered by the
// process's umask. The per-user data folder it lives in is created first
// (0700) when missing, as a desktop session would have it.
void CreateFolderIfMissing(const std::string& path);

} // namespace iplug
