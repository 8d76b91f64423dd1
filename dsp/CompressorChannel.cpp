#include "dsp/CompressorChannel.h"

#include "dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// -30 dB, as a rounded literal rather than 10^-1.5 at full precision.
constexpr double kGainFloor = 0.0316228;

constexpr double kMinAttackMs = 3.0;
constexpr double kMaxAttackMs = 15.0;
constexpr double kMinReleaseMs = 8.0;
constexpr double kMaxReleaseMs = 400.0;
constexpr double kReleaseMsPerDb = 8.0;

// Ratios of excess to envelope beyond which the adapted time is certain to
// sit at one of its limits, so that neither log nor exp is needed to know
// the coefficient. Each lies inside the exact crossing by far more than any
// rounding:
// - rising up to 3.1 (9.83 dB; the time is 15 ms up to 9.97 dB): 15 ms;
// - rising from 60 (35.56 dB; 3 ms from 34.86 dB): 3 ms;
// - falling to no less than 0.9 (-0.92 dB; 8 ms down to -1 dB): 8 ms;
// - falling to 0.003 or less (-50.46 dB; 400 ms from -50 dB): 400 ms.
constexpr double kSlowestAttackRatio = 3.1;
constexpr double kFastestAttackRatio = 60.0;
constexpr double kFastestReleaseRatio = 0.9;
constexpr double kSlowestReleaseRatio = 0.003;

// How far below the quiet level an envelope must lie: far more than the
// rounding of log and exp, so that its level is certainly below.
constexpr double kQuietMargin = 1.0 - 1e-9;

double CoefficientForMs(int rate, double ms) { return 1.0 - std::exp(-1.0 / (rate * ms / 1000.0)); }

// Detector coefficient for a time limited to [minMs, maxMs].
double LimitedCoefficient(int rate, double ms, double minMs, double maxMs, double atMin, double atMax)
{
  if (ms <= minMs)
    return atMin;
  if (ms >= maxMs)
    return atMax;
  return CoefficientForMs(rate, ms);
}

// Attack time for an excess that lies m dB (m > 0) above the envelope: the
// faster the rise, the faster the attack.
double AttackMs(double m) { return std::abs((0.08924 / m + 0.60755 / (m * m) - 6e-5) * 1000.0); }

// Release time for an excess that lies -m dB (m <= 0) below the envelope.
double ReleaseMs(double m) { return std::abs(kReleaseMsPerDb * m); }

// One channel's detector and gain computer for the length of one call, with
// the state in locals (so it can stay in registers across the loop) and the
// settings read once at the start.
class Detector
{
public:
  explicit Detector(CompressorChannel& channel)
    : mRate(channel.sampleRate)
    , mThresholdLinear(channel.thresholdLinear)
    , mThresholdDb(channel.thresholdDb)
    , mSlope(1.0 - 1.0 / channel.ratio)
    , mKneeWidth(-0.1 * mThresholdDb)
    , mKneeLow(mThresholdDb - 0.5 * mKneeWidth)
    , mKneeHigh(0.5 * mKneeWidth + mThresholdDb)
    , mEnvelope(channel.envelope)
    , mAttackCoef(channel.attackCoef)
    , mReleaseCoef(channel.releaseCoef)
  {
    CompressorChannel::Limits& limits = channel.limits;
    if (!limits.valid || limits.rate != mRate)
    {
      limits.rate = mRate;
      limits.fastAttack = CoefficientForMs(mRate, kMinAttackMs);
      limits.slowAttack = CoefficientForMs(mRate, kMaxAttackMs);
      limits.fastRelease = CoefficientForMs(mRate, kMinReleaseMs);
      limits.slowRelease = CoefficientForMs(mRate, kMaxReleaseMs);
      limits.valid = true;
    }
    mLimits = limits;

    // At or below the lower knee edge and the threshold no gain change comes
    // out; that needs a slope that is not negative.
    CompressorChannel::QuietLevel& quiet = channel.quiet;
    if (!quiet.valid || quiet.thresholdDb != mThresholdDb)
    {
      quiet.thresholdDb = mThresholdDb;
      quiet.envelope = std::exp(std::min(mKneeLow, mThresholdDb) / kDbPerNeper) * kQuietMargin;
      quiet.valid = true;
    }
    mQuietEnvelope = mSlope > 0.0 ? quiet.envelope : -1.0;
  }

  void StoreTo(CompressorChannel& channel) const
  {
    channel.envelope = mEnvelope;
    channel.attackCoef = mAttackCoef;
    channel.releaseCoef = mReleaseCoef;
    channel.currentGain = mCurrentGain;
    channel.blockMinGain = mBlockMinGain;
  }

  void Process(double& sample)
  {
    // The detector works on the excess over the threshold, not on the signal.
    double excess = std::abs(sample) - mThresholdLinear;
    if (excess < 0.0)
      excess = 0.0;

    const double k = excess > mEnvelope ? mAttackCoef : mReleaseCoef;
    mEnvelope = excess * k + (1.0 - k) * mEnvelope;
    AdaptTimes(excess);

    const double gain = Gain();
    mCurrentGain = gain;
    sample *= gain;
    if (mCurrentGain < mBlockMinGain)
      mBlockMinGain = mCurrentGain;
  }

private:
  // The coefficient for the following samples, from how far the excess lies
  // above or below the new envelope: m = 20 log10(excess / envelope) dB.
  void AdaptTimes(double excess)
  {
    if (!(mEnvelope > 0.0))
    {
      mReleaseCoef = mLimits.fastRelease;
      return;
    }
    // m > 0 exactly when the excess is above the envelope (for positive
    // doubles, a quotient rounds above 1 exactly when the dividend is the
    // larger); an excess of 0 gives minus infinity dB. The limit bands are
    // tested by multiplying, which leaves the division, on the chain from
    // one sample to the next, to the samples that need the log.
    if (excess > mEnvelope)
    {
      if (excess <= mEnvelope * kSlowestAttackRatio)
        mAttackCoef = mLimits.slowAttack;
      else if (excess >= mEnvelope * kFastestAttackRatio)
        mAttackCoef = mLimits.fastAttack;
      else
        mAttackCoef = LimitedCoefficient(mRate, AttackMs(Decibels(excess)), kMinAttackMs, kMaxAttackMs,
                                         mLimits.fastAttack, mLimits.slowAttack);
    }
    else
    {
      if (excess >= mEnvelope * kFastestReleaseRatio)
        mReleaseCoef = mLimits.fastRelease;
      else if (excess <= mEnvelope * kSlowestReleaseRatio)
        mReleaseCoef = mLimits.slowRelease;
      else
        mReleaseCoef = LimitedCoefficient(mRate, ReleaseMs(Decibels(excess)), kMinReleaseMs, kMaxReleaseMs,
                                          mLimits.fastRelease, mLimits.slowRelease);
    }
  }

  // How far the excess lies from the envelope, in dB.
  double Decibels(double excess) const { return kDbPerNeper * std::log(excess / mEnvelope); }

  double Gain() const
  {
    // A slope of 0 (ratio 1) and a quiet envelope (an envelope of 0
    // included) give no gain change: exp(0) is exactly 1.
    if (mSlope == 0.0 || mEnvelope <= mQuietEnvelope)
      return 1.0;

    const double level = kDbPerNeper * std::log(mEnvelope);
    double gainDb;
    if (mKneeWidth > 0.0 && mKneeLow < level && level < mKneeHigh)
    {
      gainDb = mSlope * ((level - mKneeLow) / mKneeWidth * 0.5) * (mKneeLow - level);
    }
    else
    {
      gainDb = mSlope * (mThresholdDb - level);
      // Only reductions count; this also turns 0 x infinity into no change.
      if (!(gainDb < 0.0))
        gainDb = 0.0;
    }
    if (gainDb == 0.0)
      return 1.0;
    return std::max(std::exp(gainDb * kNeperPerDb), kGainFloor);
  }

  int mRate;
  double mThresholdLinear;
  double mThresholdDb;
  double mSlope;
  // The knee edges stay those of the call's start.
  double mKneeWidth;
  double mKneeLow;
  double mKneeHigh;
  CompressorChannel::Limits mLimits;
  double mQuietEnvelope;
  double mEnvelope;
  double mAttackCoef;
  double mReleaseCoef;
  double mCurrentGain = 1.0;
  double mBlockMinGain = 1.0;
};

} // namespace

void CompressorChannel::SetRate(int rate)
{
  sampleRate = rate;
  attackCoef = TimeCoefficient(rate, 0.015);
  releaseCoef = TimeCoefficient(rate, 0.4);
}

void CompressorChannel::Compress(double* samples, int n)
{
  Detector detector(*this);
  for (int i = 0; i < n; ++i)
    detector.Process(samples[i]);
  detector.StoreTo(*this);
}

void CompressorChannel::Compress(CompressorChannel& first, double* firstSamples, CompressorChannel& second,
                                 double* secondSamples, int n)
{
  Detector one(first);
  Detector two(second);
  for (int i = 0; i < n; ++i)
  {
    one.Process(firstSamples[i]);
    two.Process(secondSamples[i]);
  }
  one.StoreTo(first);
  two.StoreTo(second);
}

} // namespace tavrel
