#include "iplug/editor/XServerConnection.h"

#include "iplug/editor/ReadShutAtDeadline.h"
#include "iplug/editor/ReadyBefore.h"
#include "iplug/editor/XEventBytes.h"
#include "iplug/editor/XServerAuthorization.h"
#include "iplug/editor/XServerSocket.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace iplug {

namespace {

using Clock = XServerConnection::Clock;

// The window an event concerns, of the events the editors' windows listen
// to; none for any other.
uint32_t ConcernedWindow(const uint8_t* event)
{
  using xevent::As;
  switch (xevent::Kind(event))
  {
    case XCB_CLIENT_MESSAGE:
      return As<xcb_client_message_event_t>(event).window;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      return As<xcb_key_press_event_t>(event).event;
    case XCB_CREATE_NOTIFY:
      return As<xcb_create_notify_event_t>(event).parent;
    case XCB_REPARENT_NOTIFY:
      return As<xcb_reparent_notify_event_t>(event).event;
    case XCB_DESTROY_NOTIFY:
      return As<xcb_destroy_notify_event_t>(event).event;
    default:
      return XCB_NONE;
  }
}

// xcb's own connection setup waits for the server's answer without end.
// Past the deadline, the socket's reading side is shut: xcb's wait ends, the
// setup fails, and xcb closes its copy of the socket itself.
xcb_connection_t* SetUp(int fd, xcb_auth_info_t* authorization, Clock::time_point deadline, bool& late)
{
  late = false;
  const int given = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (given < 0)
    return nullptr;
  std::optional<ReadShutAtDeadline> watch;
  try
  {
    watch.emplace(fd, deadline);
  }
  catch (const std::system_error&)
  {
    close(given);
    return nullptr;
  }
  xcb_connection_t* connection = xcb_connect_to_fd(given, authorization);
  late = watch->CallOff();
  if (!late && !xcb_connection_has_error(connection))
    return connection;
  xcb_disconnect(connection);
  return nullptr;
}

// A connection to the server `display` names, made by the deadline.
xcb_connection_t* Connect(const std::string& display, Clock::time_point deadline, bool& late)
{
  late = false;
  const std::optional<XDisplayAddress> address = ReadDisplayName(display);
  if (!address)
    return nullptr;
  const int fd = ConnectToXServer(*address, deadline);
  if (fd < 0)
  {
    late = errno == ETIMEDOUT;
    return nullptr;
  }
  XServerAuthorization found = FindXServerAuthorization(fd, address->number);
  xcb_auth_info_t authorization{int(found.name.size()), found.name.data(), int(found.data.size()), found.data.data()};
  xcb_connection_t* connection = SetUp(fd, found.name.empty() ? nullptr : &authorization, deadline, late);
  close(fd);
  return connection;
}

} // namespace

std::shared_ptr<XServerConnection> XServerConnection::Shared(Clock::time_point deadline, bool& late)
{
  // Destroyed, and so closed, when the module is unloaded.
  static std::shared_ptr<XServerConnection> kept;
  late = false;
  const char* named = std::getenv("DISPLAY");
  const std::string display = named ? named : "";
  // A connection whose server has ended shows it once read.
  if (kept && (kept->mDisplay != display || !kept->HandleEvents()))
    kept.reset();
  if (!kept)
    if (xcb_connection_t* connection = Connect(display, deadline, late))
      kept.reset(new XServerConnection(connection, display));
  return kept;
}

XServerConnection::XServerConnection(xcb_connection_t* connection, std::string display)
  : mConnection(connection)
  , mDisplay(std::move(display))
{
}

XServerConnection::~XServerConnection() { xcb_disconnect(mConnection); }

int XServerConnection::Descriptor() const { return xcb_get_file_descriptor(mConnection); }

void XServerConnection::Route(uint32_t window, EventHandler handler)
{
  const std::lock_guard lock(mRoutesLock);
  mRoutes[window] = std::move(handler);
}

void XServerConnection::Unroute(uint32_t window)
{
  const std::lock_guard lock(mRoutesLock);
  mRoutes.erase(window);
}

bool XServerConnection::HandleEvents()
{
  while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
  {
    Hand(reinterpret_cast<const uint8_t*>(event));
    std::free(event);
  }
  xcb_flush(mConnection);
  return !xcb_connection_has_error(mConnection);
}

bool XServerConnection::Answered(unsigned int sequence, void** reply, bool& failed, Clock::time_point deadline)
{
  xcb_generic_error_t* error = nullptr;
  const auto arrived = [&] { return xcb_poll_for_reply(mConnection, sequence, reply, &error) != 0; };
  xcb_flush(mConnection);
  while (!arrived())
  {
    // Reads what has come; events among it are handed on as any later ones.
    if (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
    {
      Hand(reinterpret_cast<const uint8_t*>(event));
      std::free(event);
      continue;
    }
    if (arrived())
      break;
    if (!ReadyBefore(Descriptor(), POLLIN, deadline))
      return false;
  }
  failed = error != nullptr;
  std::free(error);
  return !xcb_connection_has_error(mConnection);
}

bool XServerConnection::Atoms(const std::vector<std::string_view>& names, std::vector<uint32_t>& atoms,
                              Clock::time_point deadline)
{
  atoms.assign(names.size(), XCB_NONE);
  std::vector<unsigned int> asked(names.size());
  for (size_t i = 0; i < names.size(); ++i)
  {
    const auto known = mAtoms.find(names[i]);
    if (known != mAtoms.end())
      atoms[i] = known->second;
    else
      asked[i] = xcb_intern_atom(mConnection, 0, uint16_t(names[i].size()), names[i].data()).sequence;
  }
  for (size_t i = 0; i < names.size(); ++i)
  {
    if (atoms[i] != XCB_NONE)
      continue;
    void* reply = nullptr;
    bool failed = false;
    if (!Answered(asked[i], &reply, failed, deadline) || failed)
    {
      // The replies not waited for go, or the kept connection would keep them.
      for (size_t rest = failed ? i + 1 : i; rest < names.size(); ++rest)
        if (atoms[rest] == XCB_NONE)
          xcb_discard_reply(mConnection, asked[rest]);
      return false;
    }
    atoms[i] = mAtoms[std::string(names[i])] = static_cast<xcb_intern_atom_reply_t*>(reply)->atom;
    std::free(reply);
  }
  return true;
}

// The lock is held while the handler runs, so its window is not let go
// meanwhile.
void XServerConnection::Hand(const uint8_t* event)
{
  const std::lock_guard lock(mRoutesLock);
  const auto route = mRoutes.find(ConcernedWindow(event));
  if (route != mRoutes.end())
    route->second(event);
}

} // namespace iplug
