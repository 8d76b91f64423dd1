#pragma once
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
  // then downsample into outputs.
  template <typename Func>
  void ProcessBlock(double** inputs, double** outputs, int nFrames, int nInChans, int nOutChans, Func&& func);

private:
  EFactor mFactor;
  int mNInChannels;
  int mNOutChannels;
  int mBlockSize = 0;
};

} // namespace iplug
