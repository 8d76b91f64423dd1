#include "iplug/editor/XServerSocket.h"

#include "iplug/editor/ReadyBefore.h"

#include <xcb/xcb.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

using Clock = std::chrono::steady_clock;

// Where the X server of display number n listens on this machine, and on
// the network.
constexpr const char* kSocketStem = "/tmp/.X11-unix/X";
constexpr int kFirstTcpPort = 6000;

// Connects without waiting beyond the deadline; -1 with errno set when it
// cannot. A local server whose queue of connections is full refuses at once
// (EAGAIN) rather than keep the caller waiting.
int ConnectBefore(int family, int protocol, const sockaddr* address, socklen_t length, Clock::time_point deadline)
{
  const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0)
    return -1;
  if (family != AF_UNIX)
  {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  }
  if (connect(fd, address, length) == 0)
    return fd;
  int error = errno;
  if (error == EINPROGRESS)
  {
    socklen_t size = sizeof error;
    if (!ReadyBefore(fd, POLLOUT, deadline))
      error = ETIMEDOUT;
    else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      error = errno;
    if (error == 0)
      return fd;
  }
  close(fd);
  errno = error;
  return -1;
}

// The abstract socket's name is the path without a terminating zero, after
// a zero byte; the socket file's is the path.
int ConnectLocal(const std::string& path, bool abstract, Clock::time_point deadline)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t start = abstract ? 1 : 0;
  if (start + path.size() >= sizeof address.sun_path)
  {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path + start, path.data(), path.size());
  const socklen_t length = abstract ? socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size()) : sizeof address;
  return ConnectBefore(AF_UNIX, 0, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

bool TcpAllowed(const std::optional<std::string>& protocol)
{
  return !protocol || *protocol == "tcp" || *protocol == "inet" || *protocol == "inet6";
}

// An IPv6 address may come in brackets, and is then taken as it is written.
int ConnectTcp(std::string host, int number, Clock::time_point deadline)
{
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICSERV;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (host.empty())
    host = "localhost";
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
  {
    host = host.substr(1, host.size() - 2);
    hints.ai_flags |= AI_NUMERICHOST;
    hints.ai_family = AF_INET6;
  }
  const std::string port = std::to_string(uint16_t(kFirstTcpPort + number));
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
  {
    errno = EHOSTUNREACH;
    return -1;
  }
  int fd = -1;
  for (const addrinfo* address = found; address && fd < 0; address = address->ai_next)
    fd = ConnectBefore(address->ai_family, address->ai_protocol, address->ai_addr, address->ai_addrlen, deadline);
  freeaddrinfo(found);
  return fd;
}

} // namespace

std::optional<XDisplayAddress> ReadDisplayName(const std::string& name)
{
  char* host = nullptr;
  int number = 0;
  if (name.empty() || !xcb_parse_display(name.c_str(), &host, &number, nullptr))
    return std::nullopt;
  XDisplayAddress address;
  address.host = host;
  std::free(host);
  address.number = number;
  // xcb reads the protocol alone but does not hand it out.
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos)
    address.protocol = name.substr(0, slash);
  return address;
}

int ConnectToXServer(const XDisplayAddress& address, Clock::time_point deadline)
{
  const bool unixProtocol = address.protocol == "unix";
  const bool tcp = !unixProtocol && !address.host.empty() && address.host != "unix";
  if (tcp && TcpAllowed(address.protocol))
    return ConnectTcp(address.host, address.number, deadline);
  if (tcp || (address.protocol && !unixProtocol))
  {
    errno = EPROTONOSUPPORT;
    return -1;
  }
  const std::string path = kSocketStem + std::to_string(address.number);
  const int fd = ConnectLocal(path, true, deadline);
  if (fd >= 0 || (errno != ENOENT && errno != ECONNREFUSED))
    return fd;
  const int fileFd = ConnectLocal(path, false, deadline);
  if (fileFd >= 0 || address.protocol || !address.host.empty())
    return fileFd;
  return ConnectTcp("", address.number, deadline);
}

} // namespace iplug
