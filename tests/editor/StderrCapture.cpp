/*
 * Points descriptor 2 at a temporary file named by the process id and keeps a duplicate of the old
 * one; Restore puts the duplicate back, reads the file and deletes it.
 */
#include "StderrCapture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavrel::test {

StderrCapture::StderrCapture()
  : mPath(std::filesystem::temp_directory_path() / ("tavrel-stderr-" + std::to_string(getpid())))
{
  // Buffered text goes to the old stderr first.
  std::fflush(stderr);
  mSaved = dup(STDERR_FILENO);
  std::FILE* file = std::fopen(mPath.c_str(), "w");
  dup2(fileno(file), STDERR_FILENO);
  // Descriptor 2 stays open on the file.
  std::fclose(file);
}

bool StderrCapture::Written() const
{
  std::fflush(stderr);
  return std::filesystem::file_size(mPath) > 0;
}

std::string StderrCapture::Restore()
{
  if (mSaved >= 0)
  {
    std::fflush(stderr);
    dup2(mSaved, STDERR_FILENO);
    close(mSaved);
    mSaved = -1;
  }
  std::ifstream in(mPath);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(mPath);
  return text.str();
}

} // namespace tavrel::test
