#pragma once
#include <string>

namespace tavrel::wintest {

// Counts the checks of one run and names every failure on the standard
// output, under the group it belongs to.
class CheckLog
{
public:
  void BeginGroup(const std::string& name);
  // Returns ok, so a caller can stop a group whose later checks need this one.
  bool Expect(bool ok, const std::string& what);
  // The closing line, "N passed, N failed".
  void PrintSummary() const;
  bool AllPassed() const { return mFailed == 0; }

private:
  std::string mGroup;
  int mPassed = 0;
  int mFailed = 0;
};

} // namespace tavrel::wintest
