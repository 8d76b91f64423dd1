#pragma once
#include <chrono>
#include <cstdint>
#include <memory>

// xcb stays out of this header.
struct xcb_connection_t;

namespace iplug {

class XServerConnection;

// The first window a host finds in the window it hands to the editor: made
// in the host's process during the opening call, on the editors' X
// connection, so that it already carries _XEMBED_INFO (version 0, not
// asking to be mapped) when the call returns, as XEmbed embedders that look
// at the new child at once require. It maps itself, since the hosts that do not embed
// by XEmbed never map it. The web-view helper's plug embeds into it.
//
// To the host it is an XEmbed client, to the plug an embedder, and it
// passes on what goes between them: the host's messages and the keys it
// hands on go down to the plug, the plug's requests go up to the host. What
// the host said before the plug existed reaches the plug as the state it
// left (embedded, active, focused) once the plug appears.
//
// Only opening waits for the X server, and no longer than it is allowed.
class XEmbedRelayWindow
{
public:
  // A child of `parent` of this size on `server`; null when the server has
  // not made it by the deadline, which `late` tells, or refuses it.
  static std::unique_ptr<XEmbedRelayWindow> Open(std::shared_ptr<XServerConnection> server, unsigned long parent,
                                                 int width, int height, std::chrono::steady_clock::time_point deadline,
                                                 bool& late);
  // Destroys the window, with whatever is still embedded in it.
  ~XEmbedRelayWindow();
  XEmbedRelayWindow(const XEmbedRelayWindow&) = delete;
  XEmbedRelayWindow& operator=(const XEmbedRelayWindow&) = delete;

  unsigned long Id() const { return mWindow; }
  // Readable when the X server has sent something.
  int Descriptor() const;
  void Resize(int width, int height);
  // Passes on what has arrived, for this window or another on the same
  // connection, without blocking. False once the X connection is lost,
  // after which the descriptor is of no more use.
  bool HandleEvents();

private:
  using Clock = std::chrono::steady_clock;

  explicit XEmbedRelayWindow(std::shared_ptr<XServerConnection> server);
  bool Create(unsigned long parent, int width, int height, Clock::time_point deadline);
  // One event of 32 bytes as it came from the server.
  void Handle(const uint8_t* event);
  void OnXEmbedMessage(const uint8_t* event);
  void TakeClient(uint32_t window);
  void SendDown(uint32_t message, uint32_t detail = 0, uint32_t data1 = 0, uint32_t data2 = 0);
  void Send(uint32_t window, const uint8_t* event);

  std::shared_ptr<XServerConnection> mServer;
  xcb_connection_t* mConnection;
  uint32_t mWindow = 0;
  uint32_t mParent = 0;
  uint32_t mXEmbed = 0;
  uint32_t mXEmbedInfo = 0;
  // The plug, once it has appeared.
  uint32_t mClient = 0;
  // What the host has told us.
  bool mEmbedded = false;
  bool mActive = false;
  bool mFocused = false;
};

} // namespace iplug
