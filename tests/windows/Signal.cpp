/*
 * Builds test blocks of doubles, one vector per channel, and judges whether a processed block
 * carries signal.
 */
#include "Signal.h"

#include <cmath>

namespace tavrel::wintest {

Channels SineBlock(int channels, int frames)
{
  Channels block = SilentBlock(channels, frames);
  for (auto& channel : block)
    for (int i = 0; i < frames; ++i)
      channel[static_cast<size_t>(i)] = 0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * i / 44100.0);
  return block;
}

Channels SilentBlock(int channels, int frames)
{
  return Channels(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
}

bool CarriesSignal(const Channels& block)
{
  bool nonZero = false;
  for (const auto& channel : block)
    for (const double sample : channel)
    {
      if (!std::isfinite(sample))
        return false;
      nonZero = nonZero || sample != 0.0;
    }
  return nonZero;
}

} // namespace tavrel::wintest
