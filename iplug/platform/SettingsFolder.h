#pragma once
#include <string>

namespace iplug {

// The per-user folder for a plug-in's own files, without a trailing
// separator. Linux: $XDG_DATA_HOME/<name>, by default ~/.local/share/<name>;
// empty when neither XDG_DATA_HOME nor HOME is an absolute path. Windows: the
// local application data folder, a backslash and <name>; empty when the shell
// cannot say where that folder is.
std::string GetSettingsFolder(const char* pluginName);

// A file directly in the settings folder: the folder, "/" and the file name,
// on every platform. Without a folder the path is empty, so that nothing is
// read or written where a bare "/" and the file name would lead (the root of
// the current drive on Windows).
inline std::string SettingsFilePath(const std::string& folder, const std::string& fileName)
{
  return folder.empty() ? std::string() : folder + "/" + fileName;
}

// Creates the folder when stat fails; an empty path is left alone. Linux:
// one level, mode 0777 filtered by the process's umask; the per-user data
// folder it lives in is created first (0700) when missing, as a desktop
// session would have it. Windows: one level, through the C runtime's narrow
// mkdir.
void CreateFolderIfMissing(const std::string& path);

} // namespace iplug
