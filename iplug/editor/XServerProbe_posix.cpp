/*
 * Tells whether an X server answers without letting a stopped or hung one block the caller. The
 * display name is parsed by xcb, and a non-blocking socket is connected to the local socket file,
 * a given path, or TCP. A bare setup request is then sent, and the result is whether a reply
 * becomes readable in time. Every wait uses the same deadline, and Socket closes the descriptor on
 * each return path.
 */
#include "iplug/editor/XServerProbe.h"

#include "iplug/editor/ReadyBefore.h"

#include <xcb/xcb.h>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace iplug {

namespace {

using Clock = std::chrono::steady_clock;

// Where the X server of display number n listens on this machine, and on
// another one.
constexpr const char* kLocalSocketStem = "/tmp/.X11-unix/X";
// The TCP port is this plus the display number, so display 1 listens on 6001.
constexpr int kFirstTcpPort = 6000;

// A connection setup request in little-endian byte order, protocol 11.0,
// without authorization. Every server answers it, if only to refuse.
constexpr unsigned char kSetupRequest[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Owns one descriptor and closes it once; copies are deleted, and a negative value is held but
// never closed.
class Socket
{
public:
  explicit Socket(int fd) : mFd(fd) {}
  ~Socket()
  {
    if (mFd >= 0)
      close(mFd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return mFd; }

private:
  int mFd;
};

// Connects without blocking beyond the deadline; -1 when it cannot.
int ConnectBefore(int family, const sockaddr* address, socklen_t length, Clock::time_point deadline)
{
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  // A non-blocking connect may finish at once, as local sockets often do, and then needs no wait.
  if (connect(fd, address, length) == 0)
    return fd;
  int error = 0;
  socklen_t size = sizeof error;
  // Only a connect still in progress is waited for; once writable, SO_ERROR tells success from
  // refusal.
  if (errno == EINPROGRESS && ReadyBefore(fd, POLLOUT, deadline) &&
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
    return fd;
  close(fd);
  return -1;
}

int ConnectLocal(const std::string& path, Clock::time_point deadline)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating zero must both fit in sun_path.
  if (path.size() >= sizeof address.sun_path)
    return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ConnectBefore(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
}

int ConnectTcp(const std::string& host, int port, Clock::time_point deadline)
{
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    return -1;
  int fd = -1;
  // Addresses are tried in order until one connects, each with whatever time remains.
  for (addrinfo* address = found; address && fd < 0; address = address->ai_next)
    fd = ConnectBefore(address->ai_family, address->ai_addr, address->ai_addrlen, deadline);
  freeaddrinfo(found);
  return fd;
}

// The server's socket as the X libraries find it from the display name.
int ConnectToServer(const char* display, Clock::time_point deadline)
{
  char* parsedHost = nullptr;
  int number = 0;
  if (!xcb_parse_display(display, &parsedHost, &number, nullptr))
    return -1;
  const std::string host = parsedHost;
  std::free(parsedHost);
  // For example ":0" gives /tmp/.X11-unix/X0.
  if (host.empty() || host == "unix")
    return ConnectLocal(kLocalSocketStem + std::to_string(number), deadline);
  if (host.front() == '/')
    return ConnectLocal(host, deadline);
  return ConnectTcp(host, kFirstTcpPort + number, deadline);
}

} // namespace

bool XServerAnswers(const char* display, Clock::time_point deadline)
{
  if (!display || !*display)
    return false;
  const Socket server(ConnectToServer(display, deadline));
  if (server.Fd() < 0)
    return false;
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short send counts as no answer.
  if (send(server.Fd(), kSetupRequest, sizeof kSetupRequest, MSG_NOSIGNAL) != ssize_t(sizeof kSetupRequest))
    return false;
  // Anything readable in time counts, a refusal included; its bytes are never read.
  return ReadyBefore(server.Fd(), POLLIN, deadline);
}

} // namespace iplug
