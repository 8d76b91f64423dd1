#pragma once
#include <string>

namespace iplug {

// The per-user folder for a plug-in's own files, without a trailing
// separator. Linux: $XDG_DATA_HOME/<name>, by default ~/.local/share/<name>.
// Windows: the local application data folder, a backslash and <name>; empty
// when the shell cannot say where that folder is.
std::string GetSettingsFolder(const char* pluginName);

// Creates the folder when stat fails. Linux: one level, mode 0777 filtered
// by the process's umask; the per-user data folder it lives in is created
// first (0700) when missing, as a desktop session would have it. Windows:
// one level, through the C runtime's narrow mkdir.
void CreateFolderIfMissing(const std::string& path);

} // namespace iplug
