#include "core/TavrelT510.h"
#include <algorithm>

namespace tavrel {

namespace {

constexpr int kTailForLogic = 0xFFFFFF;

} // namespace

void TavrelT510::HandleReset()
{
  const double rate = GetSampleRate();
  const int blockSize = GetBlockSize();
  if (rate == double(cachedSampleRate) && blockSize == cachedBlockSize && !forceReset)
    return;

  cachedSampleRate = int(rate);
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
  oversampler.Reset(cachedBlockSize);
  for (auto& dry : dryBuffers)
    dry.assign(size_t(std::max(cachedBlockSize, 0)), 0.0);

  forceReset = false;

  for (int c = 0; c < 2; ++c)
  {
    compressorChannels[c].SetRate(oversamplingRatio * baseRate);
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
