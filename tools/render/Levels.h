#pragma once
#include "WavFile.h"

#include <vector>

namespace render {

// The largest absolute sample over all channels, in dBFS (-inf for silence).
double PeakDbfs(const Audio& audio);

// RMS level in dBFS of consecutive windows of `windowFrames` frames, the
// power averaged over all channels; a last partial window is left out.
std::vector<double> WindowRmsDbfs(const Audio& audio, size_t windowFrames);

struct GainReduction
{
  double db = 0.0;      // how far the processed level lies below the reference, 0 or more
  double seconds = 0.0; // start of the window where it is deepest
};

// The deepest drop of the processed level below the reference level over
// 10 ms windows, counting only windows where the reference lies above
// `floorDbfs` (below that the comparison only measures noise).
GainReduction DeepestGainReduction(const Audio& processed, const Audio& reference, double floorDbfs);

} // namespace render
