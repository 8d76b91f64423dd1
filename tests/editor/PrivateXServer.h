#pragma once
#include <sys/types.h>

namespace tavrel::test {

// An X server of a display's size (Xvfb) for this process alone: it picks a
// free display number, and $DISPLAY names it from the constructor on. The
// destructor ends it.
class PrivateXServer
{
public:
  PrivateXServer();
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  pid_t Process() const { return mPid; }

private:
  pid_t mPid = 0;
};

} // namespace tavrel::test
