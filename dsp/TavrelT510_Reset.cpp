#include "core/TavrelT510.h"
#include <algorithm>
#include <climits>
#include <cstdint>

namespace tavrel {

namespace {

constexpr int kTailForLogic = 0xFFFFFF;

// The rate truncated to whole hertz. A rate that is not a number, not above
// 0 or beyond an int counts as 0, so it is treated as a rate below 1 Hz.
int WholeHertz(double rate) { return rate >= 1.0 && rate < 2147483648.0 ? int(rate) : 0; }

} // namespace

void TavrelT510::HandleReset()
{
  const double rate = GetSampleRate();
  const int blockSize = GetBlockSize();
  if (rate == double(cachedSampleRate) && blockSize == cachedBlockSize && !forceReset)
    return;

  // Everything a new block size needs is allocated before anything is
  // recorded: a size whose buffers cannot be had throws here and leaves the
  // instance working at the size it had.
  const auto frames = size_t(std::max(blockSize, 0));
  std::vector<double> resizedDry[2];
  const bool dryResized = dryBuffers[0].size() != frames;
  if (dryResized)
    for (auto& dry : resizedDry)
      dry.resize(frames);
  oversampler.Reset(int(frames));
  if (dryResized)
    for (int c = 0; c < 2; ++c)
      dryBuffers[c].swap(resizedDry[c]);

  cachedSampleRate = WholeHertz(rate);
  cachedBlockSize = blockSize;
  const int baseRate = cachedSampleRate;

  for (AutoGainVU* analyser : {&inputAnalyser, &outputAnalyser})
  {
    analyser->SetAnalysisRate(baseRate);
    analyser->Restart();
  }

  iplug::EFactor factor = oversampler.GetFactor();
  switch (int(GetParam(kParamOversampling)->Value()))
  {
    case 1: oversamplingRatio = 2; factor = iplug::k2x; break;
    case 2: oversamplingRatio = 4; factor = iplug::k4x; break;
    case 3: oversamplingRatio = 8; factor = iplug::k8x; break;
    default:
    {
      // Below 1 Hz nothing is processed; the ratio is then 0, as above 192 kHz.
      const int m = baseRate >= 1 ? 192000 / baseRate : 0;
      oversamplingRatio = m;
      if (m == 2)
        factor = iplug::k2x;
      else if (m == 3 || m == 4)
        factor = iplug::k4x;
      else if (m >= 5)
        factor = iplug::k8x;
      break;
    }
  }
  if (factor != oversampler.GetFactor())
    oversampler.SetOverSampling(factor);

  forceReset = false;

  // Oversampling a rate near the top of an int goes beyond it; the
  // compressors then take the largest rate an int holds.
  const int compressorRate = int(std::min<int64_t>(int64_t(oversamplingRatio) * baseRate, INT_MAX));
  for (int c = 0; c < 2; ++c)
  {
    compressorChannels[c].SetRate(compressorRate);
    // The stages' filters need a real rate; below 1 Hz nothing runs them.
    if (baseRate >= 1)
    {
      preStage[c].SetupForRate(baseRate);
      postStage[c].SetupForRate(baseRate);
    }
  }

  if (GetHostName().find("logic") != std::string::npos)
    SetTailSize(kTailForLogic);
}

} // namespace tavrel
