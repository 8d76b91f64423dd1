#pragma once
#include <string>
#include <string_view>

namespace iplug {

// Replaces the file at a UTF-8 path with the bytes: they go to a new file in
// the same folder, which is then renamed over the path. A reader therefore
// sees the old file or the whole new one, never a part, and a symbolic link
// at the path is itself replaced rather than followed. Every write, the flush
// to the disk and the close are checked; when any of them or the rename
// fails, the new file is removed and the old one stays as it was.
// Result: 0, or the C runtime's error number (errno) of the failure.
int WriteFileByRename(const std::string& path, std::string_view bytes);

// The platforms' common naming of the new file: beside the path (in the
// folder its last separator ends), hidden, and ending neither in ".fxp" nor
// in any other name the plug-in reads, so a folder scan never lists a file
// in the making. Each call in a process gives a new name; other instances,
// modules and processes may save into the same folder at the same moment,
// so a name that exists is skipped for the next, up to kTemporaryNameAttempts.
std::string TemporaryPathBeside(const std::string& path, const char* separators, unsigned long processId);
constexpr int kTemporaryNameAttempts = 100;

} // namespace iplug
