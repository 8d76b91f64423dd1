#pragma once
#include <sys/types.h>

#include <string>

namespace tavrel::test {

// A private X server of a display's size, on a display number it picked
// itself; it ends with the object.
class XServer
{
public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  pid_t Process() const { return mPid; }
  // As $DISPLAY names it.
  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = 0;
  std::string mDisplay;
};

// Whether `pid` is an X server the tests started, which is no child of the
// plug-in's.
bool IsTestXServer(pid_t pid);

} // namespace tavrel::test
