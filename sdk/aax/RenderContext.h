#pragma once
#include <cstdint>

namespace aaxlite {

class IEffectParameters;
class ITransport;

// What the host fills in for one instance before each render call; a
// component declares which of these fields it uses when it is described.
struct RenderContext
{
  float* const* audioIn = nullptr;
  float* const* audioOut = nullptr;
  const int32_t* bufferLength = nullptr;
  ITransport* transport = nullptr;
  // The effect object the host created for this instance.
  IEffectParameters* effect = nullptr;
};

// The native render procedure: one call renders every instance in
// [begin, end).
using RenderCallback = void (*)(RenderContext* const* begin, RenderContext* const* end);

} // namespace aaxlite
