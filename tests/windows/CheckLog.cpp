/*
 * Prints a heading for each group and each failure under its group's name, and counts passes and
 * failures for the closing summary.
 */
#include "CheckLog.h"

#include <cstdio>

namespace tavrel::wintest {

void CheckLog::BeginGroup(const std::string& name)
{
  mGroup = name;
  std::printf("== %s\n", name.c_str());
}

bool CheckLog::Expect(bool ok, const std::string& what)
{
  if (ok)
    ++mPassed;
  else
  {
    ++mFailed;
    // The group name is the one set by the last BeginGroup call.
    std::printf("FAILED: %s: %s\n", mGroup.c_str(), what.c_str());
  }
  return ok;
}

void CheckLog::PrintSummary() const
{
  std::printf("%d passed, %d failed\n", mPassed, mFailed);
  std::fflush(stdout);
}

} // namespace tavrel::wintest
