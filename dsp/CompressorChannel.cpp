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

double CoefficientForMs(int rate, double ms) { return 1.0 - std::exp(-1.0 / (rate * ms / 1000.0)); }

// Detector coefficients for a time limited to [minMs, maxMs] at one rate.
// Most samples land on a limit, so the two limit coefficients are computed
// once; they are the same numbers the formula gives there.
class LimitedTime
{
public:
  LimitedTime(int rate, double minMs, double maxMs)
    : mRate(rate)
    , mMinMs(minMs)
    , mMaxMs(maxMs)
    , mAtMin(CoefficientForMs(rate, minMs))
    , mAtMax(CoefficientForMs(rate, maxMs))
  {
  }

  double Coefficient(double ms) const
  {
    if (ms <= mMinMs)
      return mAtMin;
    if (ms >= mMaxMs)
      return mAtMax;
    return CoefficientForMs(mRate, ms);
  }

private:
  int mRate;
  double mMinMs;
  double mMaxMs;
  double mAtMin;
  double mAtMax;
};

// Attack time for an excess that lies m dB (m > 0) above the envelope: the
// faster the rise, the faster the attack.
double AttackMs(double m) { return std::abs((0.08924 / m + 0.60755 / (m * m) - 6e-5) * 1000.0); }

// Release time for an excess that lies -m dB (m <= 0) below the envelope.
double ReleaseMs(double m) { return std::abs(kReleaseMsPerDb * m); }

} // namespace

void CompressorChannel::SetRate(int rate)
{
  sampleRate = rate;
  attackCoef = TimeCoefficient(rate, 0.015);
  releaseCoef = TimeCoefficient(rate, 0.4);
}

void CompressorChannel::Compress(double* samples, int n)
{
  currentGain = 1.0;
  blockMinGain = 1.0;

  // The knee edges stay those of the call's start even if the threshold
  // moves during the call.
  const double kneeThresholdDb = thresholdDb;
  const double kneeWidth = -0.1 * kneeThresholdDb;
  const double kneeLow = kneeThresholdDb - 0.5 * kneeWidth;
  const double kneeHigh = 0.5 * kneeWidth + kneeThresholdDb;

  const LimitedTime attackTime(sampleRate, kMinAttackMs, kMaxAttackMs);
  const LimitedTime releaseTime(sampleRate, kMinReleaseMs, kMaxReleaseMs);

  for (int i = 0; i < n; ++i)
  {
    double excess = std::abs(samples[i]) - thresholdLinear;
    if (excess < 0.0)
      excess = 0.0;

    const double k = excess > envelope ? attackCoef : releaseCoef;
    envelope = excess * k + (1.0 - k) * envelope;

    if (envelope > 0.0)
    {
      const double m = kDbPerNeper * std::log(excess / envelope);
      if (m > 0.0)
        attackCoef = attackTime.Coefficient(AttackMs(m));
      else
        releaseCoef = releaseTime.Coefficient(ReleaseMs(m));
    }
    else
    {
      releaseCoef = releaseTime.Coefficient(kMinReleaseMs);
    }

    const double level = kDbPerNeper * std::log(envelope);
    const double slope = 1.0 - 1.0 / ratio;

    double gainDb;
    if (kneeWidth > 0.0 && kneeLow < level && level < kneeHigh)
    {
      gainDb = slope * ((level - kneeLow) / kneeWidth * 0.5) * (kneeLow - level);
    }
    else
    {
      gainDb = slope * (thresholdDb - level);
      // Only reductions count; this also turns 0 x infinity (ratio 1 on an
      // envelope of 0) into no change.
      if (!(gainDb < 0.0))
        gainDb = 0.0;
    }

    const double gain = std::max(std::exp(gainDb * kNeperPerDb), kGainFloor);
    currentGain = gain;
    samples[i] *= gain;
    if (currentGain < blockMinGain)
      blockMinGain = currentGain;
  }
}

} // namespace tavrel
