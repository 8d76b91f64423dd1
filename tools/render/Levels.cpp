/*
 * Measures audio levels in dBFS: the overall peak, RMS over fixed windows, and the deepest drop of
 * processed audio below a reference across 10 ms windows.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {
namespace {

double ToDb(double linear)
{
  // Zero gives minus infinity; 0.5 gives about -6.02 dB.
  return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

size_t TenMilliseconds(double sampleRate)
{
  // 44100 Hz gives 441 frames; a very low rate still gets one frame.
  return std::max<size_t>(1, static_cast<size_t>(std::lround(sampleRate * 0.01)));
}

} // namespace

double PeakDbfs(const Audio& audio)
{
  float peak = 0.0f;
  for (const auto& channel : audio.channels)
    for (float sample : channel)
      peak = std::max(peak, std::fabs(sample));
  return ToDb(peak);
}

std::vector<double> WindowRmsDbfs(const Audio& audio, size_t windowFrames)
{
  std::vector<double> levels;
  if (audio.channels.empty() || windowFrames == 0)
    return levels;
  // With 1000 frames and 441-frame windows, windows start at 0 and 441; the last 118 frames are
  // left out.
  for (size_t start = 0; start + windowFrames <= audio.Frames(); start += windowFrames)
  {
    double power = 0.0;
    for (const auto& channel : audio.channels)
      for (size_t i = start; i < start + windowFrames; ++i)
        power += static_cast<double>(channel[i]) * channel[i];
    // Two channels of constant 0.5 give a mean power of 0.25, an RMS of 0.5 and about -6.02 dB.
    levels.push_back(ToDb(std::sqrt(power / static_cast<double>(windowFrames * audio.channels.size()))));
  }
  return levels;
}

GainReduction DeepestGainReduction(const Audio& processed, const Audio& reference, double floorDbfs)
{
  const size_t window = TenMilliseconds(reference.sampleRate);
  const std::vector<double> processedLevels = WindowRmsDbfs(processed, window);
  const std::vector<double> referenceLevels = WindowRmsDbfs(reference, window);
  GainReduction deepest;
  for (size_t i = 0; i < std::min(processedLevels.size(), referenceLevels.size()); ++i)
  {
    // Windows at or below the floor, silent ones at minus infinity among them, are skipped.
    if (!(referenceLevels[i] > floorDbfs))
      continue;
    const double reduction = referenceLevels[i] - processedLevels[i];
    // Starting at zero, only windows where the processed level is lower can count.
    if (reduction > deepest.db)
      deepest = {reduction, static_cast<double>(i * window) / reference.sampleRate};
  }
  return deepest;
}

} // namespace render
