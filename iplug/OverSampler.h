#pragma once
#include "iplug/HalfBandFilter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace iplug {

enum EFactor
{
  kNone = 0,
  k2x,
  k4x,
  k8x,
};

// Runs a processing callback at 1, 2, 4 or 8 times the base rate through a
// cascade of polyphase IIR half-band stages (up on the way in, down on the
// way out). All buffers are sized by Reset, so processing never allocates.
class OverSampler
{
public:
  OverSampler(EFactor factor = kNone, bool blockProcessing = true, int nInChannels = 1, int nOutChannels = 1);

  EFactor GetFactor() const { return mFactor; }
  int GetRate() const { return 1 << int(mFactor); }

  // Changes the factor and re-sizes for the last block size.
  void SetOverSampling(EFactor factor);
  // Sizes the buffers for blockSize base-rate samples and clears all filters.
  void Reset(int blockSize);

  // At factor none: func(inputs, outputs, nFrames) once. Otherwise upsample,
  // then func F times on consecutive slices of nFrames oversampled samples,
  // then downsample into outputs. nFrames must not exceed the block size of
  // the last Reset. Inputs are fully read before outputs are written, so the
  // two may be the same buffers.
  template <typename Func>
  void ProcessBlock(double** inputs, double** outputs, int nFrames, int nInChans, int nOutChans, Func&& func);

private:
  static constexpr int kMaxStages = 3;

  // The 2x stages of one channel in one direction; stage 1 is the one next
  // to the base rate.
  struct Stages
  {
    Stages();
    void Clear();

    HalfBandFilter<12> stage1;
    HalfBandFilter<4> stage2;
    HalfBandFilter<3> stage3;
  };

  // Stage s + 1 of one input channel turns blockSize << s samples into
  // blockSize << (s + 1) in outputs[s]; the last stage in use feeds the
  // callback.
  struct UpPath
  {
    Stages filters;
    std::array<std::vector<double>, kMaxStages> outputs;
  };
  // Stage s + 1 of one output channel turns blockSize << (s + 1) samples in
  // inputs[s] into blockSize << s; the callback writes the last stage in
  // use, stage 1 writes the caller's buffer.
  struct DownPath
  {
    Stages filters;
    std::array<std::vector<double>, kMaxStages> inputs;
  };

  int StageCount() const { return int(mFactor); }
  void Upsample(UpPath& path, const double* in, int nFrames);
  void Downsample(DownPath& path, double* out, int nFrames);

  EFactor mFactor;
  int mNInChannels;
  int mNOutChannels;
  int mBlockSize = 0;
  // Every stage is sized, in use or not, so that a factor change never
  // allocates.
  std::vector<UpPath> mUp;
  std::vector<DownPath> mDown;
  std::vector<double*> mInSlices;
  std::vector<double*> mOutSlices;
};

template <typename Func>
void OverSampler::ProcessBlock(double** inputs, double** outputs, int nFrames, int nInChans, int nOutChans, Func&& func)
{
  if (mFactor == kNone)
  {
    func(inputs, outputs, nFrames);
    return;
  }
  nInChans = std::min(nInChans, mNInChannels);
  nOutChans = std::min(nOutChans, mNOutChannels);
  const int top = StageCount() - 1;

  for (int c = 0; c < nInChans; ++c)
    Upsample(mUp[c], inputs[c], nFrames);

  for (int slice = 0; slice < GetRate(); ++slice)
  {
    const std::size_t offset = std::size_t(slice) * std::size_t(nFrames);
    for (int c = 0; c < nInChans; ++c)
      mInSlices[c] = mUp[c].outputs[top].data() + offset;
    for (int c = 0; c < nOutChans; ++c)
      mOutSlices[c] = mDown[c].inputs[top].data() + offset;
    func(mInSlices.data(), mOutSlices.data(), nFrames);
  }

  for (int c = 0; c < nOutChans; ++c)
    Downsample(mDown[c], outputs[c], nFrames);
}

} // namespace iplug
