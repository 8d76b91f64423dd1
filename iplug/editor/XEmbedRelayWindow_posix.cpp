#include "iplug/editor/XEmbedRelayWindow.h"

#include "iplug/editor/ReadyBefore.h"
#include "iplug/editor/XEmbedMessages.h"
#include "iplug/editor/XServerProbe.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace iplug {

namespace {

using namespace xembed;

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

// The mark an X server sets on events that a client sent.
constexpr uint8_t kSentEvent = 0x80;

template <class Event>
const Event& As(const uint8_t* event)
{
  return *reinterpret_cast<const Event*>(event);
}

} // namespace

std::unique_ptr<XEmbedRelayWindow> XEmbedRelayWindow::Open(unsigned long parent, int width, int height,
                                                           Clock::time_point deadline)
{
  if (!XServerAnswers(std::getenv("DISPLAY"), deadline))
    return nullptr;
  std::unique_ptr<XEmbedRelayWindow> window(new XEmbedRelayWindow(xcb_connect(nullptr, nullptr)));
  if (xcb_connection_has_error(window->mConnection) || !window->Create(parent, width, height, deadline))
    return nullptr;
  return window;
}

XEmbedRelayWindow::XEmbedRelayWindow(xcb_connection_t* connection) : mConnection(connection) {}

XEmbedRelayWindow::~XEmbedRelayWindow()
{
  if (mWindow)
  {
    xcb_destroy_window(mConnection, mWindow);
    xcb_flush(mConnection);
  }
  xcb_disconnect(mConnection);
}

// Each step is checked, so that its failure (the host's window already gone,
// say) comes back here rather than among the events.
bool XEmbedRelayWindow::Create(unsigned long parent, int width, int height, Clock::time_point deadline)
{
  const auto intern = [this](std::string_view name) {
    return xcb_intern_atom(mConnection, 0, uint16_t(name.size()), name.data()).sequence;
  };
  const unsigned int atoms[] = {intern("_XEMBED"), intern("_XEMBED_INFO")};
  uint32_t* found[] = {&mXEmbed, &mXEmbedInfo};
  for (int i = 0; i < 2; ++i)
  {
    void* reply = nullptr;
    bool failed = false;
    if (!Answered(atoms[i], &reply, failed, deadline) || failed)
      return false;
    *found[i] = static_cast<xcb_intern_atom_reply_t*>(reply)->atom;
    std::free(reply);
  }

  const uint32_t window = xcb_generate_id(mConnection);
  // The host's own background shows until the page does.
  const uint32_t attributes[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE,
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  const uint32_t info[] = {kVersion, 0};
  const xcb_void_cookie_t steps[] = {
    xcb_create_window_checked(mConnection, XCB_COPY_FROM_PARENT, window, uint32_t(parent), 0, 0,
                              uint16_t(width > 0 ? width : 1), uint16_t(height > 0 ? height : 1), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, attributes),
    xcb_change_property_checked(mConnection, XCB_PROP_MODE_REPLACE, window, mXEmbedInfo, mXEmbedInfo, 32, 2, info),
    xcb_map_window_checked(mConnection, window),
  };
  mWindow = window;
  mParent = uint32_t(parent);
  // Once this is answered, so is every step before it.
  void* reply = nullptr;
  bool failed = false;
  if (!Answered(xcb_get_input_focus(mConnection).sequence, &reply, failed, deadline))
    return false;
  std::free(reply);
  bool done = true;
  for (const xcb_void_cookie_t step : steps)
    if (xcb_generic_error_t* error = xcb_request_check(mConnection, step))
    {
      std::free(error);
      done = false;
    }
  return done;
}

bool XEmbedRelayWindow::Answered(unsigned int sequence, void** reply, bool& failed, Clock::time_point deadline)
{
  xcb_generic_error_t* error = nullptr;
  const auto arrived = [&] { return xcb_poll_for_reply(mConnection, sequence, reply, &error) != 0; };
  xcb_flush(mConnection);
  while (!arrived())
  {
    // Reads what has come; events among it are handled as any later ones.
    if (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
    {
      Handle(reinterpret_cast<const uint8_t*>(event));
      std::free(event);
      continue;
    }
    if (arrived())
      break;
    if (!ReadyBefore(xcb_get_file_descriptor(mConnection), POLLIN, deadline))
      return false;
  }
  failed = error != nullptr;
  std::free(error);
  return !xcb_connection_has_error(mConnection);
}

int XEmbedRelayWindow::Descriptor() const { return xcb_get_file_descriptor(mConnection); }

void XEmbedRelayWindow::Resize(int width, int height)
{
  const uint32_t size[] = {uint32_t(width > 0 ? width : 1), uint32_t(height > 0 ? height : 1)};
  xcb_configure_window(mConnection, mWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(mConnection);
}

bool XEmbedRelayWindow::HandleEvents()
{
  while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection))
  {
    Handle(reinterpret_cast<const uint8_t*>(event));
    std::free(event);
  }
  xcb_flush(mConnection);
  return !xcb_connection_has_error(mConnection);
}

void XEmbedRelayWindow::Handle(const uint8_t* event)
{
  switch (event[0] & ~kSentEvent)
  {
    case XCB_CLIENT_MESSAGE:
    {
      const auto& message = As<xcb_client_message_event_t>(event);
      if (message.window == mWindow && message.type == mXEmbed && message.format == 32)
        OnXEmbedMessage(event);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    {
      // Keys an embedder hands on.
      xcb_key_press_event_t key = As<xcb_key_press_event_t>(event);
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
      mActive = data[1] == kWindowActivate;
      break;
    case kFocusIn:
    case kFocusOut:
      mFocused = data[1] == kFocusIn;
      break;
    default:
      break;
  }
  if (!mClient)
    return;
  message.window = mClient;
  Send(mClient, reinterpret_cast<const uint8_t*>(&message));
}

void XEmbedRelayWindow::TakeClient(uint32_t window)
{
  mClient = window;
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
  copy[0] = char(copy[0] & ~kSentEvent);
  xcb_send_event(mConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, copy);
}

} // namespace iplug
