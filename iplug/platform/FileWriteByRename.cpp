/*
 * Builds the temporary name that the save routines try: the path's folder part, then a hidden name
 * from the process id and a counter shared by the process.
 */
#include "iplug/platform/FileWriteByRename.h"

#include <atomic>

namespace iplug {

std::string TemporaryPathBeside(const std::string& path, const char* separators, unsigned long processId)
{
  // Atomic, so saves running on several threads still draw different numbers.
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.find_last_of(separators);
  // With no separator the name goes to the current directory; "a/b.fxp" keeps "a/".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + ".save-" + std::to_string(processId) + "-" + std::to_string(counter++) + ".tmp";
}

} // namespace iplug
