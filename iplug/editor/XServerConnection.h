#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// xcb stays out of this header.
struct xcb_connection_t;

namespace iplug {

// The editors' one way to the X server: one connection, made by the first
// opening that needs it and kept for every later one, of this instance or
// another, until the module is unloaded. Every wait on the server has a
// deadline, the making of the connection included; a server that does not
// answer costs an opening no more than that.
//
// The windows of every open editor share it, so whichever editor reads it
// hands each event to the window it concerns. Like every editor call, it is
// used on the host's UI thread; but a window may be let go on another
// thread (the one that sees a closed editor's helper to its end), so the
// windows' routes are kept under a lock.
class XServerConnection
{
public:
  using Clock = std::chrono::steady_clock;
  // Takes one event of 32 bytes as it came from the server.
  using EventHandler = std::function<void(const uint8_t* event)>;

  // The connection to the X server $DISPLAY names: the one kept, unless it
  // is lost or $DISPLAY names another; else a new one, made by `deadline`
  // and kept from then on. Null where there is none by then: `late` tells
  // whether the server did not answer in time, rather than could not be
  // reached or refused.
  static std::shared_ptr<XServerConnection> Shared(Clock::time_point deadline, bool& late);

  ~XServerConnection();
  XServerConnection(const XServerConnection&) = delete;
  XServerConnection& operator=(const XServerConnection&) = delete;

  xcb_connection_t* Get() const { return mConnection; }
  // Readable when the server has sent something.
  int Descriptor() const;

  // From now on, events that concern `window` go to `handler`; once
  // Unroute returns, no more go there.
  void Route(uint32_t window, EventHandler handler);
  void Unroute(uint32_t window);
  // Hands on every event that has arrived, without blocking. False once
  // the connection is lost, after which the descriptor is of no more use.
  bool HandleEvents();
  // Whether the server has answered request `sequence` by the deadline;
  // `reply` gets the reply, or null for a request without one or that
  // failed, which `failed` tells. Events that come meanwhile are handed on.
  bool Answered(unsigned int sequence, void** reply, bool& failed, Clock::time_point deadline);
  // The atoms of `names`, in their order, by the deadline; each is asked
  // of the server once for the connection's life, and all at once.
  bool Atoms(const std::vector<std::string_view>& names, std::vector<uint32_t>& atoms, Clock::time_point deadline);

private:
  XServerConnection(xcb_connection_t* connection, std::string display);
  void Hand(const uint8_t* event);

  xcb_connection_t* mConnection;
  // The display name it was made for.
  std::string mDisplay;
  std::mutex mRoutesLock;
  std::map<uint32_t, EventHandler> mRoutes;
  std::map<std::string, uint32_t, std::less<>> mAtoms;
};

} // namespace iplug
