#pragma once
#include <cstdint>

// Events as the X server sends them: 32 bytes each, read through xcb's
// structures.
namespace iplug::xevent {

// The mark a server sets on events that a client sent.
constexpr uint8_t kSent = 0x80;

// The event's kind, sent or not.
inline uint8_t Kind(const uint8_t* event) { return uint8_t(event[0] & ~kSent); }

template <class Event>
const Event& As(const uint8_t* event)
{
  return *reinterpret_cast<const Event*>(event);
}

} // namespace iplug::xevent
