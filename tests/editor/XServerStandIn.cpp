/*
 * Runs one thread that relays X connections from a held display number's abstract socket to the
 * real server's. Each accepted client becomes a link that is connected to the real server at its
 * pass-on time, then has bytes copied both ways. The owner talks to the thread through two pipes:
 * a request byte in and, for EndLaterConnections, a reply byte out.
 */
#include "XServerStandIn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tavrel::test {

namespace {

using Clock = std::chrono::steady_clock;

int ConnectTo(const std::string& number)
{
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = 0;
  const sockaddr_un address = XServerAbstractAddress(number, length);
  // A failed socket call returns its -1 as is; a refused connect closes the socket and returns -1.
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
  {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
  while (size > 0)
  {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process; short sends loop.
    const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
    if (written <= 0)
      return false;
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

// A client's connection and, once passed on, the real server's for it.
struct Link
{
  int client;
  int server;
  Clock::time_point passOnAt;
  bool first;
};

void End(Link& link)
{
  close(link.client);
  if (link.server >= 0)
    close(link.server);
}

} // namespace

XServerStandIn::XServerStandIn(const std::string& realServerNumber, Later later, std::chrono::milliseconds delay)
  : mDisplay(std::string(":").append(mNumber.Number()))
{
  if (listen(mNumber.Socket(), 16) != 0 || pipe2(mRequests, O_CLOEXEC) != 0 || pipe2(mDone, O_CLOEXEC) != 0)
    throw std::runtime_error("the stand-in X server cannot listen");
  mThread = std::thread(&XServerStandIn::Run, this, realServerNumber, later, delay);
}

XServerStandIn::~XServerStandIn()
{
  (void)!write(mRequests[1], "s", 1);
  mThread.join();
  for (const int fd : {mRequests[0], mRequests[1], mDone[0], mDone[1]})
    close(fd);
}

void XServerStandIn::EndLaterConnections()
{
  char done;
  if (write(mRequests[1], "e", 1) != 1 || read(mDone[0], &done, 1) != 1)
    throw std::runtime_error("the stand-in X server does not respond");
}

// Polls the requests, the listening socket, and both sides of every link
// passed on; a link not yet passed on sets the poll's timeout.
void XServerStandIn::Run(std::string realServer, Later later, std::chrono::milliseconds delay)
{
  std::vector<Link> links;
  bool taking = true;
  bool tookFirst = false;
  for (;;)
  {
    Clock::time_point now = Clock::now();
    // Connects the links whose time has come; one the real server refuses is dropped and its
    // client closed.
    std::erase_if(links, [&](Link& link) {
      if (link.server >= 0 || now < link.passOnAt)
        return false;
      link.server = ConnectTo(realServer);
      if (link.server >= 0)
        return false;
      End(link);
      return true;
    });
    int timeout = -1;
    // poll ignores -1, so with taking false the listener is not watched. Entry 0 is requests,
    // entry 1 the listener, and link i uses entries 2+2i and 3+2i.
    std::vector<pollfd> watched{{mRequests[0], POLLIN, 0}, {taking ? mNumber.Socket() : -1, POLLIN, 0}};
    for (const Link& link : links)
    {
      if (link.server < 0)
      {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(link.passOnAt - now).count();
        // The nearest pass-on time in whole milliseconds, rounded up and at least 0: links due in
        // 300 and 120 ms give 120.
        timeout = int(std::clamp<long long>(left, 0, timeout < 0 ? INT_MAX : timeout));
      }
      // A waiting link's client is not read, so what it sends stays queued until it is passed on.
      watched.push_back({link.server >= 0 ? link.client : -1, POLLIN, 0});
      watched.push_back({link.server, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), timeout) < 0)
      continue;
    now = Clock::now();

    if (watched[0].revents)
    {
      // A failed read leaves 's', which stops the thread.
      char request = 's';
      (void)!read(mRequests[0], &request, 1);
      if (request == 's')
        break;
      std::erase_if(links, [](Link& link) {
        if (!link.first)
          End(link);
        return !link.first;
      });
      (void)!write(mDone[1], "e", 1);
      continue;
    }

    // Links taken now come after those polled.
    const size_t polled = links.size();
    if (watched[1].revents)
    {
      const int client = accept4(mNumber.Socket(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0)
      {
        links.push_back({client, -1, tookFirst ? now + delay : now, !tookFirst});
        tookFirst = true;
        // With Stall, later clients stay in the listen backlog: their connect succeeds and nothing
        // reads them.
        taking = later != Later::Stall;
      }
    }
    // Goes backwards, so erasing keeps the indices of links still to visit; links just accepted
    // have no entries in watched.
    for (size_t i = polled; i-- > 0;)
    {
      Link& link = links[i];
      bool ended = false;
      for (int side = 0; side < 2 && !ended; ++side)
      {
        if (!watched[2 + 2 * i + side].revents)
          continue;
        char bytes[65536];
        const int from = side == 0 ? link.client : link.server;
        const int to = side == 0 ? link.server : link.client;
        const ssize_t size = read(from, bytes, sizeof bytes);
        // A read of 0 means the peer closed; that, an error or a failed write ends the link.
        ended = size <= 0 || !WriteAll(to, bytes, size_t(size));
      }
      if (ended)
      {
        End(link);
        links.erase(links.begin() + std::ptrdiff_t(i));
      }
    }
  }
  for (Link& link : links)
    End(link);
}

} // namespace tavrel::test
