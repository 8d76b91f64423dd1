#pragma once
#include <string>

namespace iplug {

// What a client shows the X server to be let in: a protocol name and its
// data; both empty for none.
struct XServerAuthorization
{
  std::string name;
  std::string data;
};

// The authorization xcb would send on `fd`, a socket connected to the X
// server of display `number`: the user's authority file ($XAUTHORITY, or
// ~/.Xauthority) entry of type MIT-MAGIC-COOKIE-1 for the server's address
// (this machine's name for a local socket or a loopback address). None when
// the file holds none.
XServerAuthorization FindXServerAuthorization(int fd, int number);

} // namespace iplug
