#include "iplug/dsp/OverSampler.h"

#include <array>
#include <type_traits>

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
  mUp.resize(std::size_t(nInChannels));
  mDown.resize(std::size_t(nOutChannels));
}

void OverSampler::SetOverSampling(EFactor factor)
{
  mFactor = factor;
  Reset(mBlockSize);
}

void OverSampler::Reset(int blockSize)
{
  blockSize = std::max(blockSize, 0);
  if (blockSize != mBlockSize)
    AllocateBuffers(blockSize);
  for (auto& path : mUp)
    path.filters.Clear();
  for (auto& path : mDown)
    path.filters.Clear();
}

// Every new buffer exists before an old one is given up.
void OverSampler::AllocateBuffers(int blockSize)
{
  const auto allocate = [blockSize](std::size_t nChannels) {
    return std::vector<std::vector<double>>(nChannels, std::vector<double>(std::size_t(blockSize) << kMaxStages));
  };
  std::vector<std::vector<double>> up = allocate(mUp.size());
  std::vector<std::vector<double>> down = allocate(mDown.size());

  for (std::size_t c = 0; c < mUp.size(); ++c)
    mUp[c].oversampled.swap(up[c]);
  for (std::size_t c = 0; c < mDown.size(); ++c)
    mDown[c].oversampled.swap(down[c]);
  mBlockSize = blockSize;
}

OverSampler::Stages::Running::Running(const Stages& stages)
  : stage1(stages.stage1)
  , stage2(stages.stage2)
  , stage3(stages.stage3)
{
}

void OverSampler::Stages::Running::StoreTo(Stages& stages) const
{
  stage1.StoreTo(stages.stage1);
  stage2.StoreTo(stages.stage2);
  stage3.StoreTo(stages.stage3);
}

OverSampler::Stages::RunningPair::RunningPair(const Stages& a, const Stages& b)
  : stage1(a.stage1, b.stage1)
  , stage2(a.stage2, b.stage2)
  , stage3(a.stage3, b.stage3)
{
}

void OverSampler::Stages::RunningPair::StoreTo(Stages& a, Stages& b) const
{
  stage1.StoreTo(a.stage1, b.stage1);
  stage2.StoreTo(a.stage2, b.stage2);
  stage3.StoreTo(a.stage3, b.stage3);
}

namespace {

__m128d Broadcast(__m128d v, int lane) { return lane == 0 ? _mm_unpacklo_pd(v, v) : _mm_unpackhi_pd(v, v); }

// A stage's two results averaged: the first chain's plus the second's, halved.
double Average(__m128d y) { return (_mm_cvtsd_f64(y) + _mm_cvtsd_f64(_mm_unpackhi_pd(y, y))) * 0.5; }

// Two consecutive samples as a downsampling stage takes them: the later one
// into the first chain (lane 0), the earlier one into the second.
__m128d ChainOrder(const double* pair)
{
  const __m128d v = _mm_loadu_pd(pair);
  return _mm_shuffle_pd(v, v, 1);
}

// The averages of two consecutive steps of a stage, in chain order for the
// stage below.
__m128d AveragesInChainOrder(__m128d earlier, __m128d later)
{
  return _mm_mul_pd(_mm_add_pd(_mm_unpacklo_pd(later, earlier), _mm_unpackhi_pd(later, earlier)), _mm_set1_pd(0.5));
}

// One base-rate sample up through StageCount stages: 2^StageCount samples
// at out. Inlined into the block loop, so that the stages' state can stay
// in registers.
template <int StageCount, typename Running>
[[gnu::always_inline]] inline void UpsampleOne(Running& run, double x, double* out)
{
  const __m128d a = run.stage1.Step(_mm_set1_pd(x));
  if constexpr (StageCount == 1)
    _mm_storeu_pd(out, a);
  else
    for (int h = 0; h < 2; ++h)
    {
      const __m128d b = run.stage2.Step(Broadcast(a, h));
      if constexpr (StageCount == 2)
        _mm_storeu_pd(out + 2 * h, b);
      else
      {
        _mm_storeu_pd(out + 4 * h, run.stage3.Step(Broadcast(b, 0)));
        _mm_storeu_pd(out + 4 * h + 2, run.stage3.Step(Broadcast(b, 1)));
      }
    }
}

// 2^StageCount samples at in down to one base-rate sample; inlined as above.
template <int StageCount, typename Running>
[[gnu::always_inline]] inline double DownsampleOne(Running& run, const double* in)
{
  if constexpr (StageCount == 1)
    return Average(run.stage1.Step(ChainOrder(in)));
  else
  {
    __m128d y2[2];
    for (int h = 0; h < 2; ++h)
    {
      if constexpr (StageCount == 2)
        y2[h] = run.stage2.Step(ChainOrder(in + 2 * h));
      else
      {
        const __m128d earlier = run.stage3.Step(ChainOrder(in + 4 * h));
        const __m128d later = run.stage3.Step(ChainOrder(in + 4 * h + 2));
        y2[h] = run.stage2.Step(AveragesInChainOrder(earlier, later));
      }
    }
    return Average(run.stage1.Step(AveragesInChainOrder(y2[0], y2[1])));
  }
}

// Consecutive samples of two channels, one per lane, into each channel's
// buffer.
void StoreLanes(const __m128d* samples, int count, double* outA, double* outB)
{
  for (int h = 0; h < count; h += 2)
  {
    _mm_storeu_pd(outA + h, _mm_unpacklo_pd(samples[h], samples[h + 1]));
    _mm_storeu_pd(outB + h, _mm_unpackhi_pd(samples[h], samples[h + 1]));
  }
}

// The same for two channels, one per lane: x holds a base-rate sample of
// each; 2^StageCount samples of each go to outA and outB.
template <int StageCount, typename RunningPair>
[[gnu::always_inline]] inline void UpsampleOnePair(RunningPair& run, __m128d x, double* outA, double* outB)
{
  __m128d y1[2];
  run.stage1.Up(x, y1[0], y1[1]);
  if constexpr (StageCount == 1)
    StoreLanes(y1, 2, outA, outB);
  else
  {
    __m128d y2[4];
    for (int h = 0; h < 2; ++h)
      run.stage2.Up(y1[h], y2[2 * h], y2[2 * h + 1]);
    if constexpr (StageCount == 2)
      StoreLanes(y2, 4, outA, outB);
    else
    {
      __m128d y3[8];
      for (int h = 0; h < 4; ++h)
        run.stage3.Up(y2[h], y3[2 * h], y3[2 * h + 1]);
      StoreLanes(y3, 8, outA, outB);
    }
  }
}

// 2^StageCount samples of each of two channels down to one base-rate sample
// of each.
template <int StageCount, typename RunningPair>
[[gnu::always_inline]] inline __m128d DownsampleOnePair(RunningPair& run, const double* inA, const double* inB)
{
  __m128d x[1 << StageCount];
  for (int h = 0; h < (1 << StageCount); h += 2)
  {
    const __m128d a = _mm_loadu_pd(inA + h);
    const __m128d b = _mm_loadu_pd(inB + h);
    x[h] = _mm_unpacklo_pd(a, b);
    x[h + 1] = _mm_unpackhi_pd(a, b);
  }
  if constexpr (StageCount == 3)
    for (int h = 0; h < 4; ++h)
      x[h] = run.stage3.Down(x[2 * h], x[2 * h + 1]);
  if constexpr (StageCount >= 2)
    for (int h = 0; h < 2; ++h)
      x[h] = run.stage2.Down(x[2 * h], x[2 * h + 1]);
  return run.stage1.Down(x[0], x[1]);
}

// Calls f with the stage count as a compile-time constant.
template <typename F>
void WithStageCount(int stageCount, F&& f)
{
  switch (stageCount)
  {
    case 1: f(std::integral_constant<int, 1>()); break;
    case 2: f(std::integral_constant<int, 2>()); break;
    case 3: f(std::integral_constant<int, 3>()); break;
    default: break;
  }
}

} // namespace

void OverSampler::UpsampleChannels(double** inputs, int nChans, int nFrames)
{
  WithStageCount(StageCount(), [&](auto stages) {
    int c = 0;
    for (; c + 1 < nChans; c += 2)
      UpsamplePair<stages()>(mUp[size_t(c)], mUp[size_t(c + 1)], inputs[c], inputs[c + 1], nFrames);
    if (c < nChans)
      Upsample<stages()>(mUp[size_t(c)], inputs[c], nFrames);
  });
}

void OverSampler::DownsampleChannels(double** outputs, int nChans, int nFrames)
{
  WithStageCount(StageCount(), [&](auto stages) {
    int c = 0;
    for (; c + 1 < nChans; c += 2)
      DownsamplePair<stages()>(mDown[size_t(c)], mDown[size_t(c + 1)], outputs[c], outputs[c + 1], nFrames);
    if (c < nChans)
      Downsample<stages()>(mDown[size_t(c)], outputs[c], nFrames);
  });
}

template <int StageCount>
void OverSampler::Upsample(Path& path, const double* in, int nFrames)
{
  Stages::Running run(path.filters);
  double* out = path.oversampled.data();
  for (int i = 0; i < nFrames; ++i)
    UpsampleOne<StageCount>(run, in[i], out + (size_t(i) << StageCount));
  run.StoreTo(path.filters);
}

template <int StageCount>
void OverSampler::Downsample(Path& path, double* out, int nFrames)
{
  Stages::Running run(path.filters);
  const double* in = path.oversampled.data();
  for (int i = 0; i < nFrames; ++i)
    out[i] = DownsampleOne<StageCount>(run, in + (size_t(i) << StageCount));
  run.StoreTo(path.filters);
}

template <int StageCount>
void OverSampler::UpsamplePair(Path& a, Path& b, const double* inA, const double* inB, int nFrames)
{
  Stages::RunningPair run(a.filters, b.filters);
  double* outA = a.oversampled.data();
  double* outB = b.oversampled.data();
  for (int i = 0; i < nFrames; ++i)
  {
    const size_t at = size_t(i) << StageCount;
    UpsampleOnePair<StageCount>(run, _mm_set_pd(inB[i], inA[i]), outA + at, outB + at);
  }
  run.StoreTo(a.filters, b.filters);
}

template <int StageCount>
void OverSampler::DownsamplePair(Path& a, Path& b, double* outA, double* outB, int nFrames)
{
  Stages::RunningPair run(a.filters, b.filters);
  const double* inA = a.oversampled.data();
  const double* inB = b.oversampled.data();
  for (int i = 0; i < nFrames; ++i)
  {
    const size_t at = size_t(i) << StageCount;
    const __m128d y = DownsampleOnePair<StageCount>(run, inA + at, inB + at);
    outA[i] = _mm_cvtsd_f64(y);
    outB[i] = _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
  }
  run.StoreTo(a.filters, b.filters);
}

} // namespace iplug
