#include "iplug/platform/RegularFileRead.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace iplug {

namespace {

long long ReadSome(int fd, char* buffer, size_t size)
{
  for (;;)
  {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR)
      return n;
  }
}

} // namespace

// Without O_NONBLOCK, opening a FIFO waits for a writer that may never come;
// a regular file is then read in the usual blocking way.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes)
{
  if (path.empty())
    return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat st;
  std::optional<std::string> bytes;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && uintmax_t(st.st_size) <= maxBytes &&
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
    bytes = ReadAtMost(maxBytes, [fd](char* buffer, size_t size) { return ReadSome(fd, buffer, size); });
  close(fd);
  return bytes;
}

} // namespace iplug
