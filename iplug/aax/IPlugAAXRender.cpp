#include "iplug/aax/IPlugAAX.h"

#include <algorithm>
#include <new>

namespace iplug {

using namespace aaxlite;

void IPlugAAX::RenderAudio(RenderContext* const* begin, RenderContext* const* end)
{
  for (RenderContext* const* context = begin; context != end; ++context)
    if (*context && (*context)->effect)
      static_cast<IPlugAAX*>((*context)->effect)->Render(**context);
}

// The host's stem formats say how many channels each side carries.
void IPlugAAX::UpdateChannelConnections()
{
  StemFormat input = kStemFormatNone;
  StemFormat output = kStemFormatNone;
  Controller()->GetInputStemFormat(&input);
  Controller()->GetOutputStemFormat(&output);
  SetChannelConnections(std::clamp(ChannelCountOfStemFormat(input), 0, MaxNInChans()),
                        std::clamp(ChannelCountOfStemFormat(output), 0, MaxNOutChans()));
}

void IPlugAAX::PassInputThrough(const RenderContext& context, int nFrames) const
{
  const int n = std::min(NInChansConnected(), NOutChansConnected());
  for (int c = 0; c < n; ++c)
    if (context.audioIn[c] != context.audioOut[c])
      std::copy_n(context.audioIn[c], nFrames, context.audioOut[c]);
}

// A block longer than any before raises the block size and resets first,
// the one moment the working buffers grow; a block for which they cannot
// grow passes through, and the next such block tries again. The outputs
// start as the host's, so a block that ProcessBlock leaves alone leaves them
// as they were.
void IPlugAAX::Render(const RenderContext& context)
{
  if (!context.bufferLength || !context.audioIn || !context.audioOut || !Controller())
    return;
  const int nFrames = *context.bufferLength;
  if (nFrames <= 0)
    return;

  bool playing = false;
  if (context.transport)
    context.transport->IsTransportPlaying(&playing);
  SetTransportIsRunning(playing);

  bool grown = true;
  if (nFrames > GetBlockSize())
  {
    try
    {
      mBuffers.Resize(MaxNInChans(), MaxNOutChans(), nFrames);
      ApplyProcessingSetup(GetSampleRate(), nFrames);
    }
    catch (const std::bad_alloc&)
    {
      grown = false;
    }
  }
  UpdateChannelConnections();

  if (mBypassParam.Bool() || !grown)
  {
    PassInputThrough(context, nFrames);
    return;
  }

  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  mBuffers.LoadInputs(context.audioIn, nIn, 0, nFrames);
  mBuffers.LoadOutputs(context.audioOut, nOut, 0, nFrames);
  ProcessBlock(mBuffers.Inputs(), mBuffers.Outputs(), nFrames);
  mBuffers.StoreOutputs(context.audioOut, nOut, 0, nFrames);
}

} // namespace iplug
