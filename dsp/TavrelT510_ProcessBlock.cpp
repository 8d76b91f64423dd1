#include "core/TavrelT510.h"
#include "dsp/Levels.h"
#include "dsp/OversampledSection.h"
#include "iplug/ScopedFlushDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrel {

namespace {

void ApplyGain(double** buffers, int nChans, int nFrames, double gain)
{
  for (int c = 0; c < nChans; ++c)
    for (int i = 0; i < nFrames; ++i)
      buffers[c][i] *= gain;
}

// One NaN or infinity from the host would stay in the envelopes and filter
// states for the rest of the session; it is silenced before the chain.
void ZeroNonFinite(double** buffers, int nChans, int nFrames)
{
  for (int c = 0; c < nChans; ++c)
    for (int i = 0; i < nFrames; ++i)
      if (!std::isfinite(buffers[c][i]))
        buffers[c][i] = 0.0;
}

// The stage of each channel on its working buffer; two channels run together.
void ProcessStages(AnalogStage* stages, double** buffers, int nChans, int nFrames)
{
  if (nChans == 2)
    AnalogStage::ProcessSamples(stages[0], buffers[0], stages[1], buffers[1], nFrames);
  else
    for (int c = 0; c < nChans; ++c)
      stages[c].ProcessSamples(buffers[c], nFrames);
}

void CopyChannels(double** from, double** to, int nChans, int nFrames)
{
  for (int c = 0; c < nChans; ++c)
    if (from[c] != to[c])
      std::memmove(to[c], from[c], sizeof(double) * size_t(nFrames));
}

} // namespace

void TavrelT510::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  const int n = std::min(NInChansConnected(), 2);
  if (n <= 0)
    return;
  if (cachedSampleRate < 1)
    return;
  connectedInputs = n;
  const iplug::ScopedFlushDenormals flushDenormals;

  if (GetBlockSize() != cachedBlockSize || GetSampleRate() != double(cachedSampleRate) || forceReset)
    HandleReset();

  TransportStep();

  // A mono input feeding two outputs gives both outputs the one channel.
  const int nOutputs = NOutChansConnected() >= 2 && n == 1 ? 2 : n;

  // A block longer than the buffers of the last reset (one whose set-up
  // could not have its buffers) passes through as under bypass.
  if (bypassOn || nFrames > cachedBlockSize)
  {
    CopyChannels(inputs, outputs, n, nFrames);
    if (nOutputs > n)
      CopyChannels(outputs, outputs + 1, 1, nFrames);
    return;
  }

  ZeroNonFinite(inputs, connectedInputs, nFrames);

  ApplyGain(inputs, connectedInputs, nFrames, DbToAmp(GetParam(kParamInputTrim)->Value()));

  inputAnalyser.numChannels = connectedInputs;
  inputAnalyser.LearnAndApply(inputs, nFrames);

  AutoGainStep();

  ProcessStages(preStage, inputs, connectedInputs, nFrames);

  const ProcessOversampledBlock section{n, compressorChannels, GetParam(kParamCompIn)->Bool(),
                                        GetParam(kParamDryWet)->GetNormalized(), dryBuffers};
  oversampler.ProcessBlock(inputs, inputs, nFrames, connectedInputs, connectedInputs, section);

  ProcessStages(postStage, inputs, connectedInputs, nFrames);

  double gain = 1.0;
  for (int c = 0; c < connectedInputs; ++c)
    gain = std::min(gain, compressorChannels[c].blockMinGain);
  blockGain = gain;
  grHold = std::min(gain, double(grHold));

  AutoGainReductionStep();

  ApplyGain(inputs, connectedInputs, nFrames, DbToAmp(GetParam(kParamOutputTrim)->Value()));

  outputAnalyser.numChannels = connectedInputs;
  outputAnalyser.LearnAndApply(inputs, nFrames);

  if (connectedInputs <= 1)
    CopyChannels(inputs, inputs + 1, 1, nFrames);

  CopyChannels(inputs, outputs, nOutputs, nFrames);
}

} // namespace tavrel
