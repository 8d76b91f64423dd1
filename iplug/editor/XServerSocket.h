#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace iplug {

// Where a display name (as $DISPLAY holds it) puts the X server.
struct XDisplayAddress
{
  // What the name says before its last slash ("unix", "tcp", "inet",
  // "inet6"); none where it has no slash.
  std::optional<std::string> protocol;
  std::string host;
  int number = 0;
};

// The display name as xcb reads it; none where xcb cannot read it.
std::optional<XDisplayAddress> ReadDisplayName(const std::string& name);

// A socket connected to the X server at `address`, found in the order xcb
// finds it: for no host or the host "unix", the abstract socket, then the
// socket file, then (for no host and no protocol) TCP on this machine; for
// any other host, TCP to each of its addresses in turn. Unlike xcb, no step
// waits beyond `deadline`. -1 when nothing could be connected, with errno
// ETIMEDOUT when the deadline cut it short.
int ConnectToXServer(const XDisplayAddress& address, std::chrono::steady_clock::time_point deadline);

} // namespace iplug
