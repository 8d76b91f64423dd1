/*
 * Owns the 64-bit working buffers as one contiguous store per direction, with one pointer per
 * channel into it, and moves samples between host channels and these buffers slice by slice.
 * Outputs either point straight into a 64-bit host or are staged here and converted to float
 * afterwards.
 */
#include "iplug/ProcessBuffers.h"

#include <algorithm>

namespace iplug {

void ProcessBuffers::Resize(int nInputs, int nOutputs, int maxFrames)
{
  const int newMaxFrames = std::max(maxFrames, 0);
  const auto frames = size_t(newMaxFrames);
  // Everything is built in locals and swapped in at the end, so a failed allocation throws with
  // the old buffers intact.
  std::vector<double> inputStore(size_t(nInputs) * frames, 0.0);
  std::vector<double> outputStore(size_t(nOutputs) * frames, 0.0);
  std::vector<double*> inputPtrs(static_cast<size_t>(nInputs));
  std::vector<double*> outputPtrs(static_cast<size_t>(nOutputs));
  // Channel c starts at c * frames, e.g. two channels of 512 frames start at offsets 0 and 512.
  for (size_t c = 0; c < inputPtrs.size(); ++c)
    inputPtrs[c] = inputStore.data() + c * frames;
  for (size_t c = 0; c < outputPtrs.size(); ++c)
    outputPtrs[c] = outputStore.data() + c * frames;

  mInputStore.swap(inputStore);
  mOutputStore.swap(outputStore);
  mInputPtrs.swap(inputPtrs);
  mOutputPtrs.swap(outputPtrs);
  mMaxFrames = newMaxFrames;
}

template <typename Sample>
void ProcessBuffers::LoadInputs(Sample* const* host, int nChannels, int start, int frames)
{
  for (int c = 0; c < nChannels; ++c)
    std::copy_n(host[c] + start, frames, mInputPtrs[size_t(c)]);
}

template void ProcessBuffers::LoadInputs<float>(float* const*, int, int, int);
template void ProcessBuffers::LoadInputs<double>(double* const*, int, int, int);

void ProcessBuffers::PointOutputsAtHost(double* const* host, int nChannels, int start)
{
  const auto frames = size_t(mMaxFrames);
  for (size_t c = 0; c < mOutputPtrs.size(); ++c)
    mOutputPtrs[c] = int(c) < nChannels ? host[c] + start : mOutputStore.data() + c * frames;
}

void ProcessBuffers::LoadOutputs(float* const* host, int nChannels, int start, int frames)
{
  const auto maxFrames = size_t(mMaxFrames);
  for (size_t c = 0; c < mOutputPtrs.size(); ++c)
  {
    // Each pointer is reset to our store first, since PointOutputsAtHost may have left it on host
    // memory.
    mOutputPtrs[c] = mOutputStore.data() + c * maxFrames;
    if (int(c) < nChannels)
      std::copy_n(host[c] + start, frames, mOutputPtrs[c]);
  }
}

void ProcessBuffers::StoreOutputs(float* const* host, int nChannels, int start, int frames) const
{
  for (int c = 0; c < nChannels; ++c)
  {
    const double* src = mOutputPtrs[size_t(c)];
    std::transform(src, src + frames, host[c] + start, [](double s) { return float(s); });
  }
}

} // namespace iplug
