#include "TestSignal.h"

#include <cmath>
#include <numbers>

namespace hosttest {

render::Audio HostTestSignal(double sampleRate)
{
  // The same numbers and the same order of operations as the Lua generator,
  // so that both round to the same float samples.
  constexpr double kLevels[] = {0.05, 0.5, 0.1, 0.7, 0.02, 0.4};
  constexpr double kFrequencies[] = {220, 330};
  const auto step = static_cast<long long>(sampleRate) / 2;
  const size_t frames = static_cast<size_t>(step) * std::size(kLevels);

  render::Audio audio;
  audio.sampleRate = sampleRate;
  audio.channels.assign(2, std::vector<float>(frames));
  for (size_t ch = 0; ch < 2; ++ch)
    for (size_t i = 0; i < frames; ++i)
    {
      const auto n = static_cast<long long>(i);
      audio.channels[ch][i] = static_cast<float>(
        kLevels[n / step] * std::sin(2 * std::numbers::pi * kFrequencies[ch] * static_cast<double>(n) / sampleRate));
    }
  return audio;
}

} // namespace hosttest
