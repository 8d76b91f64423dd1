#include "iplug/platform/FileWriteByRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace iplug {

namespace {

int WriteAll(int fd, std::string_view bytes)
{
  while (!bytes.empty())
  {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno;
    if (n == 0)
      return EIO;
    bytes.remove_prefix(size_t(n));
  }
  return 0;
}

} // namespace

int WriteFileByRename(const std::string& path, std::string_view bytes)
{
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryNameAttempts; ++attempt)
  {
    temporary = TemporaryPathBeside(path, "/", static_cast<unsigned long>(getpid()));
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return errno;
  }
  if (fd < 0)
    return EEXIST;

  // A delayed allocation can fail only at the flush, so a full disk may be
  // reported there rather than by a write.
  int error = WriteAll(fd, bytes);
  if (error == 0 && fsync(fd) != 0)
    error = errno;
  if (close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0)
    unlink(temporary.c_str());
  return error;
}

} // namespace iplug
