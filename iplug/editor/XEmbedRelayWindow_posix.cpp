/*
 * Creates the relay window on the shared X connection and passes XEmbed traffic between the host
 * and the plug. Open calls Create, which sends the window's requests checked and then waits, by
 * the deadline, for one later request to learn how they went. From then on the connection hands
 * this window's events to Handle. Handle sends XEmbed requests up to the parent and other XEmbed
 * messages down to the plug, forwards keys to the plug, and tracks which child is the plug. The
 * host's embedded, active and focused state is kept so that TakeClient can replay it to a plug
 * that comes late.
 */
#include "iplug/editor/XEmbedRelayWindow.h"

#include "iplug/editor/XEmbedMessages.h"
#include "iplug/editor/XEventBytes.h"
#include "iplug/editor/XServerConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace iplug {

namespace {

using namespace xembed;
using xevent::As;

// What a client sends its embedder; everything else goes the other way.
bool GoesUp(uint32_t message)
{
  switch (message)
  {
    case kRequestFocus:
    case kFocusNext:
    case kFocusPrev:
    case kGrabKey:
    case kUngrabKey:
    case kRegisterAccelerator:
    case kUnregisterAccelerator:
      return true;
    default:
      return false;
  }
}

} // namespace

std::unique_ptr<XEmbedRelayWindow> XEmbedRelayWindow::Open(std::shared_ptr<XServerConnection> server,
                                                           unsigned long parent, int width, int height,
                                                           Clock::time_point deadline, bool& late)
{
  std::unique_ptr<XEmbedRelayWindow> window(new XEmbedRelayWindow(std::move(server)));
  if (window->Create(parent, width, height, deadline))
    return window;
  // A refusal comes at once; a lost connection is no server's lateness.
  late = Clock::now() >= deadline && !xcb_connection_has_error(window->mConnection);
  return nullptr;
}

XEmbedRelayWindow::XEmbedRelayWindow(std::shared_ptr<XServerConnection> server)
  : mServer(std::move(server))
  , mConnection(mServer->Get())
{
}

XEmbedRelayWindow::~XEmbedRelayWindow()
{
  // Zero when Create failed before an id was made, so there is nothing to unroute or destroy.
  if (!mWindow)
    return;
  mServer->Unroute(mWindow);
  xcb_destroy_window(mConnection, mWindow);
  xcb_flush(mConnection);
}

// Each step is checked, so that its failure (the host's window already gone,
// say) comes back here rather than among the events.
bool XEmbedRelayWindow::Create(unsigned long parent, int width, int height, Clock::time_point deadline)
{
  std::vector<uint32_t> atoms;
  if (!mServer->Atoms({"_XEMBED", "_XEMBED_INFO"}, atoms, deadline))
    return false;
  mXEmbed = atoms[0];
  mXEmbedInfo = atoms[1];

  const uint32_t window = xcb_generate_id(mConnection);
  mWindow = window;
  mParent = uint32_t(parent);
  // The route is set before any request is sent, so every event about the window finds its
  // handler.
  mServer->Route(window, [this](const uint8_t* event) { Handle(event); });
  // The host's own background shows until the page does.
  const uint32_t attributes[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE,
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  // Version 0 with flags 0, so the window does not ask its embedder to map it.
  const uint32_t info[] = {kVersion, 0};
  const xcb_void_cookie_t steps[] = {
    xcb_create_window_checked(mConnection, XCB_COPY_FROM_PARENT, window, uint32_t(parent), 0, 0,
                              uint16_t(width > 0 ? width : 1), uint16_t(height > 0 ? height : 1), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, attributes),
    xcb_change_property_checked(mConnection, XCB_PROP_MODE_REPLACE, window, mXEmbedInfo, mXEmbedInfo, 32, 2, info),
    xcb_map_window_checked(mConnection, window),
  };
  // Once this is answered, so is every step before it. Where it is not, the
  // answers still to come go, or the kept connection would keep them.
  const unsigned int sync = xcb_get_input_focus(mConnection).sequence;
  void* reply = nullptr;
  bool failed = false;
  if (!mServer->Answered(sync, &reply, failed, deadline))
  {
    // The replies still owed are discarded one by one, the sync request's and each checked step's,
    // since the connection outlives this window.
    xcb_discard_reply(mConnection, sync);
    for (const xcb_void_cookie_t step : steps)
      xcb_discard_reply(mConnection, step.sequence);
    return false;
  }
  std::free(reply);
  bool done = true;
  // The sync reply has come, so checking each step reads an answer already there rather than
  // waiting; one error fails the whole creation.
  for (const xcb_void_cookie_t step : steps)
    if (xcb_generic_error_t* error = xcb_request_check(mConnection, step))
    {
      std::free(error);
      done = false;
    }
  return done;
}

int XEmbedRelayWindow::Descriptor() const { return mServer->Descriptor(); }

void XEmbedRelayWindow::Resize(int width, int height)
{
  // A size of zero or less is raised to 1: a width of 0 is sent as 1.
  const uint32_t size[] = {uint32_t(width > 0 ? width : 1), uint32_t(height > 0 ? height : 1)};
  xcb_configure_window(mConnection, mWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(mConnection);
}

bool XEmbedRelayWindow::HandleEvents() { return mServer->HandleEvents(); }

void XEmbedRelayWindow::Handle(const uint8_t* event)
{
  switch (xevent::Kind(event))
  {
    case XCB_CLIENT_MESSAGE:
    {
      const auto& message = As<xcb_client_message_event_t>(event);
      // Only _XEMBED messages of format 32 that are addressed to this window are relayed.
      if (message.window == mWindow && message.type == mXEmbed && message.format == 32)
        OnXEmbedMessage(event);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    {
      // Keys an embedder hands on.
      xcb_key_press_event_t key = As<xcb_key_press_event_t>(event);
      // Keys meant for other windows, or arriving before a plug exists, are ignored; the event and
      // child fields are rewritten so the plug sees the key as its own.
      if (key.event != mWindow || !mClient)
        break;
      key.event = mClient;
      key.child = XCB_NONE;
      Send(mClient, reinterpret_cast<const uint8_t*>(&key));
      break;
    }
    case XCB_CREATE_NOTIFY:
    {
      const auto& created = As<xcb_create_notify_event_t>(event);
      if (created.parent == mWindow)
        TakeClient(created.window);
      break;
    }
    case XCB_REPARENT_NOTIFY:
    {
      const auto& moved = As<xcb_reparent_notify_event_t>(event);
      // If this window moves, the new parent is kept so that upward requests still reach the host.
      // A window reparented into this one becomes the plug, and a plug moved elsewhere is
      // forgotten.
      if (moved.window == mWindow)
        mParent = moved.parent;
      else if (moved.parent == mWindow)
        TakeClient(moved.window);
      else if (moved.window == mClient)
        mClient = 0;
      break;
    }
    case XCB_DESTROY_NOTIFY:
      if (As<xcb_destroy_notify_event_t>(event).window == mClient)
        mClient = 0;
      break;
    default:
      break;
  }
}

void XEmbedRelayWindow::OnXEmbedMessage(const uint8_t* event)
{
  xcb_client_message_event_t message = As<xcb_client_message_event_t>(event);
  uint32_t* data = message.data.data32;
  // A plug's request goes to the parent unchanged, apart from its target window.
  if (GoesUp(data[1]))
  {
    message.window = mParent;
    Send(mParent, reinterpret_cast<const uint8_t*>(&message));
    return;
  }
  switch (data[1])
  {
    case kEmbeddedNotify:
      mEmbedded = true;
      // The plug's embedder is this window, and speaks this version.
      data[3] = mWindow;
      data[4] = kVersion;
      break;
    case kWindowActivate:
    case kWindowDeactivate:
      // The state is recorded even when there is no plug yet, so TakeClient can replay it later.
      mActive = data[1] == kWindowActivate;
      break;
    case kFocusIn:
    case kFocusOut:
      mFocused = data[1] == kFocusIn;
      break;
    default:
      break;
  }
  // Before a plug exists, the host's messages only update the recorded state.
  if (!mClient)
    return;
  message.window = mClient;
  Send(mClient, reinterpret_cast<const uint8_t*>(&message));
}

void XEmbedRelayWindow::TakeClient(uint32_t window)
{
  mClient = window;
  // Replayed in a fixed order. If the host sent EmbeddedNotify and FocusIn before the plug
  // existed, the plug gets EmbeddedNotify (this window, version 0) and then FocusIn.
  if (mEmbedded)
    SendDown(kEmbeddedNotify, 0, mWindow, kVersion);
  if (mActive)
    SendDown(kWindowActivate);
  if (mFocused)
    SendDown(kFocusIn, kFocusCurrent);
}

void XEmbedRelayWindow::SendDown(uint32_t message, uint32_t detail, uint32_t data1, uint32_t data2)
{
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = mClient;
  event.type = mXEmbed;
  event.data.data32[0] = XCB_CURRENT_TIME;
  event.data.data32[1] = message;
  event.data.data32[2] = detail;
  event.data.data32[3] = data1;
  event.data.data32[4] = data2;
  Send(mClient, reinterpret_cast<const uint8_t*>(&event));
}

// Sent with no event mask, an event goes to the client that made the
// window: the host for its own, the helper for the plug.
void XEmbedRelayWindow::Send(uint32_t window, const uint8_t* event)
{
  char copy[32];
  std::memcpy(copy, event, sizeof copy);
  // The copy clears the sent mark from the first byte, so the event goes out under its plain kind.
  copy[0] = char(xevent::Kind(event));
  xcb_send_event(mConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, copy);
}

} // namespace iplug
