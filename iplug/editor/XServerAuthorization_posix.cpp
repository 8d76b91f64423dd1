/*
 * Finds the X authority entry for the server that a socket is connected to. ReadServerAddress
 * turns the socket's peer into a family and address bytes, filing local sockets and loopback
 * addresses under this machine's name. FindXServerAuthorization asks Xau for the best
 * MIT-MAGIC-COOKIE-1 entry for that address and the display number, copies its name and data, and
 * frees the entry.
 */
#include "iplug/editor/XServerAuthorization.h"

#include <X11/Xauth.h>
#include <xcb/xproto.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace iplug {

namespace {

// The address the authority file files a server under: its family and its
// bytes, or this machine's name for a local socket or a loopback address.
struct ServerAddress
{
  unsigned short family = FamilyLocal;
  std::string bytes;
};

bool ReadServerAddress(int fd, ServerAddress& found)
{
  sockaddr_storage storage{};
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  socklen_t length = sizeof storage;
  // A local socket may not tell its peer; its own name says as much.
  if (getpeername(fd, address, &length) != 0)
  {
    length = sizeof storage;
    if (getsockname(fd, address, &length) != 0 || address->sa_family != AF_UNIX)
      return false;
  }
  const auto internet = [&](const uint8_t* bytes) {
    in_addr_t ip;
    std::memcpy(&ip, bytes, sizeof ip);
    if (ip != htonl(INADDR_LOOPBACK))
      found = {XCB_FAMILY_INTERNET, std::string(reinterpret_cast<const char*>(bytes), sizeof ip)};
  };
  switch (address->sa_family)
  {
    case AF_INET6:
    {
      const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
      // An IPv4-mapped IPv6 address such as ::ffff:a.b.c.d is filed as IPv4, from its last four
      // bytes.
      if (IN6_IS_ADDR_V4MAPPED(&ip))
        internet(ip.s6_addr + 12);
      else if (!IN6_IS_ADDR_LOOPBACK(&ip))
        found = {XCB_FAMILY_INTERNET_6, std::string(reinterpret_cast<const char*>(ip.s6_addr), sizeof ip.s6_addr)};
      break;
    }
    case AF_INET:
      internet(reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr));
      break;
    case AF_UNIX:
      break;
    default:
      return false;
  }
  if (found.family != FamilyLocal)
    return true;
  char name[256] = {};
  // One byte is held back, and the buffer is zeroed, so the name stays terminated even if
  // gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0)
    return false;
  found.bytes = name;
  return true;
}

} // namespace

XServerAuthorization FindXServerAuthorization(int fd, int number)
{
  ServerAddress address;
  if (!ReadServerAddress(fd, address))
    return {};
  const std::string display = std::to_string(number);
  // Kept as non-const char because Xau takes a char** list of types.
  char type[] = "MIT-MAGIC-COOKIE-1";
  char* types[] = {type};
  const int typeLengths[] = {int(sizeof type - 1)};
  Xauth* entry = XauGetBestAuthByAddr(address.family, (unsigned short)address.bytes.size(), address.bytes.data(),
                                      (unsigned short)display.size(), display.data(), 1, types, typeLengths);
  if (!entry)
    return {};
  XServerAuthorization authorization{std::string(entry->name, entry->name_length),
                                     std::string(entry->data, entry->data_length)};
  // The name and data are copied out before the entry is freed.
  XauDisposeAuth(entry);
  return authorization;
}

} // namespace iplug
