#pragma once
#include <sys/types.h>

#include <string>

namespace tavrel::test {

// An X server of a display's size (Xvfb) for this process alone, on a
// display number it picks itself; it ends with the object.
class PrivateXServer
{
public:
  // With `becomeDisplay`, $DISPLAY names it from the constructor on.
  explicit PrivateXServer(bool becomeDisplay = true);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  pid_t Process() const { return mPid; }
  // As $DISPLAY names it.
  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = 0;
  std::string mDisplay;
};

// Whether `pid` is a server of this process's, which is no child of the
// plug-in's.
bool IsPrivateXServer(pid_t pid);

} // namespace tavrel::test
