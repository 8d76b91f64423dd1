/*
 * Wires the per-channel half-band cascades. Each channel owns three stages in each direction,
 * built from fixed coefficient sets, and the factor decides how many run. Reset sizes every stage
 * buffer; upsampling runs from stage 1 up to the highest stage in use, and downsampling runs them
 * in reverse, ending with stage 1 writing the caller's buffer.
 */
#include "iplug/OverSampler.h"

namespace iplug {

namespace {

// Half-band designs per 2x stage. The first stage, next to the base rate,
// must separate the audio band from its image and is by far the steepest;
// the later ones only have to reject images that lie far from the band.
constexpr std::array<double, 12> kStage1 = {
  0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671,
  0.5610986978791953,   0.6775400499741618,  0.769741833863227,   0.8398896248496389,
  0.892260818003879,    0.9315419599631839,  0.9620945483780842,  0.9878163707328959};
constexpr std::array<double, 4> kStage2 = {0.04189399199765617, 0.168903482439952, 0.39056077292116603, 0.7438957482684793};
constexpr std::array<double, 3> kStage3 = {0.05574868081130205, 0.24305119574153072, 0.646699131192682};

} // namespace

OverSampler::Stages::Stages()
  : stage1(kStage1)
  , stage2(kStage2)
  , stage3(kStage3)
{
}

void OverSampler::Stages::Clear()
{
  stage1.Clear();
  stage2.Clear();
  stage3.Clear();
}

OverSampler::OverSampler(EFactor factor, bool, int nInChannels, int nOutChannels)
  : mFactor(factor)
  , mNInChannels(nInChannels)
  , mNOutChannels(nOutChannels)
  , mInSlices(std::size_t(nInChannels))
  , mOutSlices(std::size_t(nOutChannels))
{
  // No stage buffers are sized yet, so Reset must run before processing.
  mUp.resize(std::size_t(nInChannels));
  mDown.resize(std::size_t(nOutChannels));
}

void OverSampler::SetOverSampling(EFactor factor)
{
  mFactor = factor;
  // Resizing with the kept block size also clears every filter's history.
  Reset(mBlockSize);
}

void OverSampler::Reset(int blockSize)
{
  mBlockSize = std::max(blockSize, 0);
  for (auto& path : mUp)
  {
    for (int s = 0; s < kMaxStages; ++s)
      path.outputs[s].resize(std::size_t(mBlockSize) << (s + 1));
    path.filters.Clear();
  }
  for (auto& path : mDown)
  {
    for (int s = 0; s < kMaxStages; ++s)
      path.inputs[s].resize(std::size_t(mBlockSize) << (s + 1));
    path.filters.Clear();
  }
}

void OverSampler::Upsample(UpPath& path, const double* in, int nFrames)
{
  auto& out = path.outputs;
  path.filters.stage1.Upsample(in, out[0].data(), nFrames);
  // StageCount is the factor's enum value, so k4x runs stages 1 and 2 and leaves its result in
  // outputs[1].
  if (StageCount() >= 2)
    path.filters.stage2.Upsample(out[0].data(), out[1].data(), nFrames * 2);
  if (StageCount() >= 3)
    path.filters.stage3.Upsample(out[1].data(), out[2].data(), nFrames * 4);
}

void OverSampler::Downsample(DownPath& path, double* out, int nFrames)
{
  auto& in = path.inputs;
  // The count passed is each stage's output length: at k8x with 64 frames, 512 samples become 256,
  // then 128, then 64.
  if (StageCount() >= 3)
    path.filters.stage3.Downsample(in[2].data(), in[1].data(), nFrames * 4);
  if (StageCount() >= 2)
    path.filters.stage2.Downsample(in[1].data(), in[0].data(), nFrames * 2);
  path.filters.stage1.Downsample(in[0].data(), out, nFrames);
}

} // namespace iplug
