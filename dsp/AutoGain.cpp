#include "dsp/AutoGain.h"
#include "dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

constexpr double kVuScale = 1.566751070108135; // +3.9 dB
constexpr double kMaxLearntGainDb = 30.0;

// The coefficient weights the new value, as in the compressor's detector.
double Follow(double state, double input, double rise, double fall)
{
  const double k = input > state ? rise : fall;
  return input * k + (1.0 - k) * state;
}

// The largest magnitude of frame i over the first n channels (Channels of
// them when it is not 0).
template <int Channels>
double Largest(double** buffers, int n, int i)
{
  double largest = 0.0;
  for (int c = 0; c < (Channels > 0 ? Channels : n); ++c)
    largest = std::max(largest, std::fabs(buffers[c][i]));
  return largest;
}

} // namespace

double AutoGainBase::GetLevelDb()
{
  return levelDb;
}

void AutoGainBase::LearnAndApply(double** buffers, int nFrames)
{
  Analyze(buffers, nFrames);
  const double level = GetLevelDb();
  levelDb = level;
  if (level > loudestLevel && level >= levelFloor)
  {
    loudestLevel = level;
    learntGain = DbToAmp(std::min(kMaxLearntGainDb, targetLevel - level));
  }
}

void AutoGainBase::Restart()
{
  learntGain = 1.0;
  loudestLevel = -100.0;
  ClearDetector();
}

double AutoGainVU::Analyze(double** buffers, int nFrames)
{
  switch (numChannels)
  {
    case 1: return AnalyzeChannels<1>(buffers, nFrames);
    case 2: return AnalyzeChannels<2>(buffers, nFrames);
    default: return AnalyzeChannels<0>(buffers, nFrames);
  }
}

// Channels is the channel count, or 0 for numChannels. The followers run in
// locals through the block; a clear from another thread during the block
// wins over what the block leaves in them.
template <int Channels>
double AutoGainVU::AnalyzeChannels(double** buffers, int nFrames)
{
  const double start1 = follower1;
  const double start2 = follower2;
  double f1 = start1;
  double f2 = start2;
  double peak = 0.0;
  for (int i = 0; i < nFrames; ++i)
  {
    const double x = std::fabs(Largest<Channels>(buffers, numChannels, i) * kVuScale);
    f1 = Follow(f1, x, follower1Rise, follower1Fall);
    f2 = Follow(f2, std::fabs(f1), follower2Rise, follower2Fall);
    peak = std::max(peak, f2);
  }
  follower1.compare_exchange(start1, f1);
  follower2.compare_exchange(start2, f2);
  const double level = AmpToDb(std::fabs(peak)) + vuOffset;
  levelDb = level;
  return level;
}

// The per-sample factor that decays to 0.001 (-60 dB) in 300 ms; a rate of
// 0 gives 0, which freezes both followers.
void AutoGainVU::SetAnalysisRate(int rate)
{
  detectorRate = rate;
  const double k = std::pow(0.001, 1.0 / (rate * 300.0 * 0.001));
  follower1Rise = k;
  follower1Fall = k;
  follower2Rise = k;
  follower2Fall = k;
}

void AutoGainVU::ClearDetector()
{
  follower1 = 0.0;
  follower2 = 0.0;
}

} // namespace tavrel
