#pragma once
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <string>
#include <vector>

namespace tavrel::test {

// An X server of a display's size (Xvfb) for this process alone, on a
// display number it picks itself; it ends with the object.
class PrivateXServer
{
public:
  // Where a server takes connections by default: its abstract socket and
  // its socket file, not TCP.
  static const std::vector<std::string> kLocalOnly;

  // With `becomeDisplay`, $DISPLAY names it from the constructor on.
  // `options` are Xvfb's, such as where it takes connections ("-listen tcp",
  // "-nolisten local" for its abstract socket, "-nolisten unix" for its
  // socket file) and the cookies it requires ("-auth FILE").
  explicit PrivateXServer(bool becomeDisplay = true, const std::vector<std::string>& options = kLocalOnly);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  pid_t Process() const { return mPid; }
  // As $DISPLAY names it.
  const std::string& Display() const { return mDisplay; }
  // Its display number, as text.
  const std::string& Number() const { return mNumber; }

private:
  pid_t mPid = 0;
  std::string mNumber;
  std::string mDisplay;
};

// The address of the abstract socket of display `number`, and its length.
sockaddr_un XServerAbstractAddress(const std::string& number, socklen_t& length);

// The abstract socket name of a display number that no X server has, held
// while the object lives: bound, not listening. No server takes that number
// meanwhile, and a client that tries the name is refused, as where nothing
// listens. For a server that leaves its abstract socket unused (started
// with the display ":" + Number() among its options), or for a stand-in
// server that listens on the socket itself.
class HeldDisplayNumber
{
public:
  HeldDisplayNumber();
  ~HeldDisplayNumber();
  HeldDisplayNumber(const HeldDisplayNumber&) = delete;
  HeldDisplayNumber& operator=(const HeldDisplayNumber&) = delete;

  const std::string& Number() const { return mNumber; }
  int Socket() const { return mSocket; }

private:
  int mSocket = -1;
  std::string mNumber;
};

// Whether the X server `display` names lets in a client that brings what
// $XAUTHORITY holds for it.
bool XServerLetsIn(const std::string& display);

// Whether `pid` is a server of this process's, which is no child of the
// plug-in's.
bool IsPrivateXServer(pid_t pid);

} // namespace tavrel::test
