#pragma once
#include <filesystem>
#include <string>

namespace tavrel::test {

// Standard error of this process, kept in a file while the object lives.
class StderrCapture
{
public:
  StderrCapture();
  ~StderrCapture() { Restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Whether anything has been written to standard error so far.
  bool Written() const;
  // Gives standard error back and says what was written to it.
  std::string Restore();

private:
  std::filesystem::path mPath;
  int mSaved = -1;
};

} // namespace tavrel::test
