#include "iplug/OverSampler.h"

namespace iplug {

namespace {

// Half-band designs per 2x stage. The first stage, next to the base rate,
// must separate the audio band from its image and is by far the steepest;
// the later ones only have to reject images that lie far from the band.
constexpr double kStage1[] = {0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671,
                              0.5610986978791953,   0.6775400499741618,  0.769741833863227,   0.8398896248496389,
                              0.892260818003879,    0.9315419599631839,  0.9620945483780842,  0.9878163707328959};
constexpr double kStage2[] = {0.04189399199765617, 0.168903482439952, 0.39056077292116603, 0.7438957482684793};
constexpr double kStage3[] = {0.05574868081130205, 0.24305119574153072, 0.646699131192682};

} // namespace

OverSampler::Stages OverSampler::MakeStages()
{
  return {HalfBandFilter(kStage1), HalfBandFilter(kStage2), HalfBandFilter(kStage3)};
}

OverSampler::OverSampler(EFactor factor, bool, int nInChannels, int nOutChannels)
  : mFactor(factor)
  , mNInChannels(nInChannels)
  , mNOutChannels(nOutChannels)
  , mInSlices(std::size_t(nInChannels))
  , mOutSlices(std::size_t(nOutChannels))
{
  for (int c = 0; c < nInChannels; ++c)
    mUp.push_back(UpPath{MakeStages(), {}});
  for (int c = 0; c < nOutChannels; ++c)
    mDown.push_back(DownPath{MakeStages(), {}});
}

void OverSampler::SetOverSampling(EFactor factor)
{
  mFactor = factor;
  Reset(mBlockSize);
}

void OverSampler::Reset(int blockSize)
{
  mBlockSize = std::max(blockSize, 0);
  for (auto& path : mUp)
    for (int s = 0; s < kMaxStages; ++s)
    {
      path.outputs[s].resize(std::size_t(mBlockSize) << (s + 1));
      path.filters[s].Clear();
    }
  for (auto& path : mDown)
    for (int s = 0; s < kMaxStages; ++s)
    {
      path.inputs[s].resize(std::size_t(mBlockSize) << (s + 1));
      path.filters[s].Clear();
    }
}

void OverSampler::Upsample(UpPath& path, const double* in, int nFrames)
{
  for (int s = 0; s < StageCount(); ++s)
  {
    path.filters[s].Upsample(in, path.outputs[s].data(), nFrames << s);
    in = path.outputs[s].data();
  }
}

void OverSampler::Downsample(DownPath& path, double* out, int nFrames)
{
  for (int s = StageCount() - 1; s >= 0; --s)
  {
    double* target = s > 0 ? path.inputs[s - 1].data() : out;
    path.filters[s].Downsample(path.inputs[s].data(), target, nFrames << s);
  }
}

} // namespace iplug
