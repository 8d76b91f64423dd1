#pragma once
#include <cstdint>

// The XEmbed protocol's numbers, as both its sides here use them: the
// window the plug-in makes in the host's process, and the web-view helper's
// plug.
namespace iplug::xembed {

// Messages, by their numbers in the protocol.
enum Message : uint32_t
{
  kEmbeddedNotify = 0,
  kWindowActivate = 1,
  kWindowDeactivate = 2,
  kRequestFocus = 3,
  kFocusIn = 4,
  kFocusOut = 5,
  kFocusNext = 6,
  kFocusPrev = 7,
  kGrabKey = 8,
  kUngrabKey = 9,
  kRegisterAccelerator = 12,
  kUnregisterAccelerator = 13,
};

// The version spoken, and the focus detail that keeps the plug's own choice.
constexpr uint32_t kVersion = 0;
constexpr uint32_t kFocusCurrent = 0;

} // namespace iplug::xembed
