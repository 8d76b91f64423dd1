#pragma once
#include "iplug/dsp/HalfBandFilter.h"

#include <algorithm>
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
  // Throws when the buffers cannot be allocated, and then leaves the old
  // ones, their size and the filters as they were.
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

    // Working copies of the three stages for one block.
    struct Running
    {
      explicit Running(const Stages& stages);
      void StoreTo(Stages& stages) const;

      HalfBandFilter<12>::Running stage1;
      HalfBandFilter<4>::Running stage2;
      HalfBandFilter<3>::Running stage3;
    };

    // Working copies of two channels' stages, one channel per lane.
    struct RunningPair
    {
      RunningPair(const Stages& a, const Stages& b);
      void StoreTo(Stages& a, Stages& b) const;

      HalfBandFilter<12>::RunningPair stage1;
      HalfBandFilter<4>::RunningPair stage2;
      HalfBandFilter<3>::RunningPair stage3;
    };
  };

  // One channel in one direction. The stages run sample by sample through
  // the whole cascade, so that the recurrences of different stages overlap
  // instead of each stage waiting on its own; only the block at the
  // oversampled rate is kept: up, the cascade's output that feeds the
  // callback; down, the callback's output that the cascade reads. It is
  // sized for the highest factor, so a factor change never allocates.
  struct Path
  {
    Stages filters;
    std::vector<double> oversampled;
  };

  int StageCount() const { return int(mFactor); }
  void AllocateBuffers(int blockSize);
  // Channels in pairs, then the one left over.
  void UpsampleChannels(double** inputs, int nChans, int nFrames);
  void DownsampleChannels(double** outputs, int nChans, int nFrames);
  template <int StageCount>
  static void Upsample(Path& path, const double* in, int nFrames);
  template <int StageCount>
  static void Downsample(Path& path, double* out, int nFrames);
  template <int StageCount>
  static void UpsamplePair(Path& a, Path& b, const double* inA, const double* inB, int nFrames);
  template <int StageCount>
  static void DownsamplePair(Path& a, Path& b, double* outA, double* outB, int nFrames);

  EFactor mFactor;
  int mNInChannels;
  int mNOutChannels;
  int mBlockSize = 0;
  std::vector<Path> mUp;
  std::vector<Path> mDown;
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

  UpsampleChannels(inputs, nInChans, nFrames);

  for (int slice = 0; slice < GetRate(); ++slice)
  {
    const std::size_t offset = std::size_t(slice) * std::size_t(nFrames);
    for (int c = 0; c < nInChans; ++c)
      mInSlices[c] = mUp[c].oversampled.data() + offset;
    for (int c = 0; c < nOutChans; ++c)
      mOutSlices[c] = mDown[c].oversampled.data() + offset;
    func(mInSlices.data(), mOutSlices.data(), nFrames);
  }

  DownsampleChannels(outputs, nOutChans, nFrames);
}

} // namespace iplug
