#pragma once
#include "Subprocess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hosttest {

inline const std::filesystem::path kXdotool = "/usr/bin/xdotool";

// Runs xdotool with these arguments on the display named by $DISPLAY, what
// it prints appended to `log`; whether it succeeded. One run carries out its
// commands one after the other with no pause between them but the ones it
// is told of.
inline bool RunXdotool(const std::vector<std::string>& arguments, const std::filesystem::path& log)
{
  std::vector<std::string> argv{kXdotool.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, {}, log.string()) == 0;
}

} // namespace hosttest
