#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace tavrel::test {

// An environment variable with a value of the test's (none: unset) while
// the object lives, and as it was before once it goes.
class EnvironmentVariable
{
public:
  EnvironmentVariable(std::string name, const std::optional<std::string>& value) : mName(std::move(name))
  {
    if (const char* before = std::getenv(mName.c_str()))
      mBefore = before;
    Set(value);
  }
  ~EnvironmentVariable() { Set(mBefore); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
  void Set(const std::optional<std::string>& value)
  {
    if (value)
      setenv(mName.c_str(), value->c_str(), 1);
    else
      unsetenv(mName.c_str());
  }

  std::string mName;
  std::optional<std::string> mBefore;
};

} // namespace tavrel::test
