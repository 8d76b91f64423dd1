#include "dsp/CompressorChannel.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrel {
namespace {

void SetThreshold(CompressorChannel& channel, double db)
{
  channel.thresholdDb = db;
  channel.thresholdLinear = DbToAmp(db);
}

// One sample whose excess over the threshold equals the envelope keeps the
// detector where it is, so the gain computer sees exactly that envelope.
double GainAtEnvelope(double thresholdDb, double ratio, double envelope)
{
  CompressorChannel channel;
  SetThreshold(channel, thresholdDb);
  channel.ratio = ratio;
  channel.envelope = envelope;
  double sample = channel.thresholdLinear + envelope;
  channel.Compress(&sample, 1);
  return channel.currentGain;
}

// Relative tolerance for figures that pass through a log/exp round trip.
constexpr double kRoundTrip = 1e-12;

struct WorkedValue
{
  double thresholdDb;
  double ratio;
  double envelope;
  double gain;
};

TEST(CompressorChannelTest, GainFollowsTheWorkedValues)
{
  const WorkedValue cases[] = {
    {-20.0, 4.0, 0.1, 0.9786445908077365},  // knee centre, -0.1875 dB
    {-20.0, 4.0, 0.2, 0.5946035575013666},  // -4.515449934959719 dB
    {-30.0, 2.0, 0.1, 0.5623413251903555},  // -5 dB
    {0.0, 4.0, 1.0, 1.0},                   // no knee at 0 dB
    {0.0, 4.0, 2.0, 0.5946035575013666},    // -4.515449934959718 dB
    {-60.0, 20.0, 1.0, 0.0316228},          // -57 dB, held at the floor
    {-20.0, 1.0, 0.5, 1.0},                 // ratio 1
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.thresholdDb << " dB, ratio " << c.ratio << ", envelope " << c.envelope);
    EXPECT_NEAR(GainAtEnvelope(c.thresholdDb, c.ratio, c.envelope), c.gain, c.gain * kRoundTrip);
  }
}

TEST(CompressorChannelTest, SoftKneeAroundTheThreshold)
{
  // Threshold -20 dB: knee 2 dB wide, from -21 to -19 dB; ratio 4: slope 0.75.
  const struct
  {
    double levelDb;
    double gainDb;
  } cases[] = {
    {-21.5, 0.0},      // below the knee
    {-20.5, -0.046875},
    {-20.0, -0.1875},
    {-19.0, -0.75},    // upper edge: on the straight line
    {-10.0, -7.5},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "envelope at " << c.levelDb << " dB");
    EXPECT_NEAR(AmpToDb(GainAtEnvelope(-20.0, 4.0, DbToAmp(c.levelDb))), c.gainDb, 1e-9);
  }
}

// The time constant in ms that a detector coefficient stands for at 48 kHz.
double CoefficientMs(double k) { return -1000.0 / (48000 * std::log(1.0 - k)); }

// The printed times are rounded to the microsecond.
constexpr double kTimeTolerance = 5e-7;

// Drives one sample from an envelope of 0 with the attack coefficient chosen
// so that the new envelope lies exactly m dB below the excess.
TEST(CompressorChannelTest, AttackAdaptsToTheRiseOfTheExcess)
{
  const struct
  {
    double m;
    double attackMs;
  } cases[] = {
    {10.0, 14.9395},
    {30.0, 3.589722},
    {5.0, 15.0},  // limited to 15 ms
    {40.0, 3.0},  // limited to 3 ms
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "m = " << c.m << " dB");
    CompressorChannel channel;
    channel.sampleRate = 48000;
    channel.attackCoef = DbToAmp(-c.m);
    double sample = 2.0; // threshold 0 dB: excess 1.0
    channel.Compress(&sample, 1);
    EXPECT_NEAR(CoefficientMs(channel.attackCoef), c.attackMs, kTimeTolerance);
  }
}

// A release coefficient of 0 holds the envelope, so the excess lies exactly
// m dB below it.
TEST(CompressorChannelTest, ReleaseAdaptsToTheFallOfTheExcess)
{
  const struct
  {
    double m;
    double releaseMs;
  } cases[] = {
    {-10.0, 80.0},
    {-0.5, 8.0},   // limited to 8 ms
    {-60.0, 400.0}, // limited to 400 ms
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "m = " << c.m << " dB");
    CompressorChannel channel;
    channel.sampleRate = 48000;
    channel.envelope = 1.0;
    channel.releaseCoef = 0.0;
    double sample = 1.0 + DbToAmp(c.m);
    channel.Compress(&sample, 1);
    EXPECT_NEAR(CoefficientMs(channel.releaseCoef), c.releaseMs, kTimeTolerance);
  }
}

TEST(CompressorChannelTest, SilenceReleasesOverTheLongestTime)
{
  CompressorChannel channel;
  channel.sampleRate = 48000;
  channel.envelope = 0.5;
  double sample = 0.25; // below the 0 dB threshold: excess 0
  channel.Compress(&sample, 1);
  EXPECT_NEAR(CoefficientMs(channel.releaseCoef), 400.0, kTimeTolerance);

  // Once the envelope is 0 the release is set for 8 ms.
  CompressorChannel idle;
  idle.sampleRate = 48000;
  idle.Compress(&sample, 1);
  EXPECT_EQ(idle.envelope, 0.0);
  EXPECT_NEAR(CoefficientMs(idle.releaseCoef), 8.0, kTimeTolerance);
}

TEST(CompressorChannelTest, EmptyCallOnlyRestartsTheGains)
{
  CompressorChannel channel;
  channel.currentGain = 0.5;
  channel.blockMinGain = 0.25;
  channel.envelope = 0.3;
  channel.attackCoef = 0.1;
  channel.releaseCoef = 0.2;
  channel.Compress(nullptr, 0);
  EXPECT_EQ(channel.currentGain, 1.0);
  EXPECT_EQ(channel.blockMinGain, 1.0);
  EXPECT_EQ(channel.envelope, 0.3);
  EXPECT_EQ(channel.attackCoef, 0.1);
  EXPECT_EQ(channel.releaseCoef, 0.2);
}

std::vector<double> LoudSignal(int n)
{
  std::vector<double> signal(n);
  for (int i = 0; i < n; ++i)
    signal[i] = 4.0 * std::sin(i * 0.05) * (1.0 + (i % 7) * 0.5);
  return signal;
}

TEST(CompressorChannelTest, RatioOneNeverChangesTheSignal)
{
  for (double thresholdDb : {-60.0, -20.0, 0.0})
  {
    CompressorChannel channel;
    SetThreshold(channel, thresholdDb);
    const auto input = LoudSignal(2000);
    auto output = input;
    channel.Compress(output.data(), int(output.size()));
    EXPECT_EQ(output, input) << thresholdDb << " dB";
    EXPECT_EQ(channel.blockMinGain, 1.0);
  }
}

TEST(CompressorChannelTest, ZeroDbThresholdReducesOnlyAboveTwiceTheThreshold)
{
  CompressorChannel channel;
  channel.ratio = 4.0;
  std::vector<double> below(4000);
  for (size_t i = 0; i < below.size(); ++i)
    below[i] = 2.0 * std::sin(i * 0.01);
  const auto input = below;
  channel.Compress(below.data(), int(below.size()));
  EXPECT_EQ(below, input);
  EXPECT_EQ(channel.blockMinGain, 1.0);

  std::vector<double> above(4000, 3.0);
  channel.Compress(above.data(), int(above.size()));
  EXPECT_LT(channel.blockMinGain, 1.0);
  EXPECT_LT(above.back(), 3.0);
}

TEST(CompressorChannelTest, GainNeverFallsBelowTheFloor)
{
  CompressorChannel channel;
  SetThreshold(channel, -60.0);
  channel.ratio = 20.0;
  std::vector<double> signal(4000, 1000.0);
  channel.Compress(signal.data(), int(signal.size()));
  EXPECT_EQ(channel.blockMinGain, 0.0316228);
  EXPECT_EQ(signal.back(), 1000.0 * 0.0316228);
  for (double s : signal)
    EXPECT_GE(s, 1000.0 * 0.0316228);
}

TEST(CompressorChannelTest, ChannelsAreNotLinked)
{
  CompressorChannel channels[2];
  for (auto& channel : channels)
  {
    SetThreshold(channel, -20.0);
    channel.ratio = 4.0;
  }
  auto loud = LoudSignal(2000);
  std::vector<double> quiet(2000, 0.05);
  const auto quietInput = quiet;
  channels[0].Compress(loud.data(), int(loud.size()));
  channels[1].Compress(quiet.data(), int(quiet.size()));
  EXPECT_LT(channels[0].blockMinGain, 0.5);
  EXPECT_EQ(channels[1].blockMinGain, 1.0);
  EXPECT_EQ(quiet, quietInput);
}

TEST(CompressorChannelTest, SetRateRestartsTheTimesAndKeepsTheEnvelope)
{
  CompressorChannel channel;
  channel.envelope = 0.7;
  channel.attackCoef = 0.5;
  channel.SetRate(44100);
  EXPECT_EQ(channel.sampleRate, 44100);
  EXPECT_DOUBLE_EQ(channel.attackCoef, 0.001510573730669984);
  EXPECT_DOUBLE_EQ(channel.releaseCoef, 5.6687735593197175e-05);
  EXPECT_EQ(channel.envelope, 0.7);

  // A rate of 0 makes the detector follow the excess at once.
  channel.SetRate(0);
  EXPECT_EQ(channel.attackCoef, 1.0);
  EXPECT_EQ(channel.releaseCoef, 1.0);
}

// The detector's adapted time and the gain computer written out as plain
// formulas, without any of the shortcuts the channel takes where a result
// is known: each shortcut must give exactly these bits.
double FormulaCoefficient(int rate, double ms, double minMs, double maxMs)
{
  ms = std::clamp(ms, minMs, maxMs);
  return 1.0 - std::exp(-1.0 / (rate * ms / 1000.0));
}

double FormulaAttack(int rate, double m)
{
  return FormulaCoefficient(rate, std::abs((0.08924 / m + 0.60755 / (m * m) - 6e-5) * 1000.0), 3.0, 15.0);
}

double FormulaRelease(int rate, double m) { return FormulaCoefficient(rate, std::abs(8.0 * m), 8.0, 400.0); }

double FormulaGain(double thresholdDb, double ratio, double envelope)
{
  const double width = -0.1 * thresholdDb;
  const double low = thresholdDb - 0.5 * width;
  const double high = 0.5 * width + thresholdDb;
  const double level = kDbPerNeper * std::log(envelope);
  const double slope = 1.0 - 1.0 / ratio;
  double gainDb;
  if (width > 0.0 && low < level && level < high)
    gainDb = slope * ((level - low) / width * 0.5) * (low - level);
  else
  {
    gainDb = slope * (thresholdDb - level);
    if (!(gainDb < 0.0))
      gainDb = 0.0;
  }
  return std::max(std::exp(gainDb * kNeperPerDb), 0.0316228);
}

// Excess-to-envelope ratios across the whole range, dense around the points
// where the adapted times reach their limits and around the ratios beyond
// which the channel knows the limit without the log.
std::vector<double> RatiosToProbe()
{
  std::vector<double> ratios;
  for (double r = 1e-5; r < 2e3; r *= 1.01)
    ratios.push_back(r);
  for (double edge : {0.003, 0.0031622776601683794, 0.9, 0.8912509381337456, 1.0, 3.1, 3.1514, 55.33, 60.0})
    for (double r = edge * (1 - 1e-6); r < edge * (1 + 1e-6); r = std::nextafter(r, 2 * r) + edge * 1e-8)
      ratios.push_back(r);
  return ratios;
}

TEST(CompressorChannelTest, AdaptedCoefficientsMatchTheFormulaBitForBit)
{
  for (int rate : {44100, 192000, 0})
    for (double ratio : RatiosToProbe())
    {
      // Envelope 1 held by coefficients of 0, threshold 0 dB: the excess
      // is the ratio itself.
      CompressorChannel channel;
      channel.sampleRate = rate;
      channel.envelope = 1.0;
      channel.attackCoef = 0.0;
      channel.releaseCoef = 0.0;
      double sample = 1.0 + ratio;
      channel.Compress(&sample, 1);
      const double m = kDbPerNeper * std::log(((1.0 + ratio) - 1.0) / 1.0);
      if (m > 0.0)
        ASSERT_EQ(channel.attackCoef, FormulaAttack(rate, m)) << "rate " << rate << ", ratio " << ratio;
      else
        ASSERT_EQ(channel.releaseCoef, FormulaRelease(rate, m)) << "rate " << rate << ", ratio " << ratio;
    }
}

TEST(CompressorChannelTest, GainMatchesTheFormulaBitForBitAroundTheQuietLevel)
{
  for (double thresholdDb : {0.0, -0.5, -20.0, -60.0})
    for (double ratio : {1.0, 2.0, 4.0, 20.0})
    {
      const double width = -0.1 * thresholdDb;
      const double quietDb = std::min(thresholdDb - 0.5 * width, thresholdDb);
      for (double offsetDb = -0.01; offsetDb <= 0.01; offsetDb += 1e-5)
        for (double nudge : {-1e-12, 0.0, 1e-12})
        {
          CompressorChannel channel;
          SetThreshold(channel, thresholdDb);
          channel.ratio = ratio;
          channel.envelope = DbToAmp(quietDb + offsetDb) * (1.0 + nudge);
          channel.attackCoef = 0.0;
          channel.releaseCoef = 0.0;
          double sample = channel.thresholdLinear + channel.envelope;
          channel.Compress(&sample, 1);
          ASSERT_EQ(channel.currentGain, FormulaGain(thresholdDb, ratio, channel.envelope))
            << thresholdDb << " dB, ratio " << ratio << ", envelope " << channel.envelope;
        }
    }
}

TEST(CompressorChannelTest, TwoChannelsInOneLoopMatchEachChannelAlone)
{
  CompressorChannel alone[2], together[2];
  for (CompressorChannel* pair : {alone, together})
    for (auto& channel : {&pair[0], &pair[1]})
    {
      SetThreshold(*channel, -20.0);
      channel->ratio = 4.0;
      channel->SetRate(192000);
    }
  auto loud = LoudSignal(3000);
  std::vector<double> soft(3000);
  for (size_t i = 0; i < soft.size(); ++i)
    soft[i] = 0.3 * std::sin(i * 0.002) * (i % 500 < 250 ? 1.0 : 0.0);
  auto loudAlone = loud, softAlone = soft;

  alone[0].Compress(loudAlone.data(), int(loudAlone.size()));
  alone[1].Compress(softAlone.data(), int(softAlone.size()));
  CompressorChannel::Compress(together[0], loud.data(), together[1], soft.data(), int(loud.size()));

  EXPECT_EQ(loud, loudAlone);
  EXPECT_EQ(soft, softAlone);
  for (int c = 0; c < 2; ++c)
  {
    EXPECT_EQ(together[c].envelope, alone[c].envelope);
    EXPECT_EQ(together[c].attackCoef, alone[c].attackCoef);
    EXPECT_EQ(together[c].releaseCoef, alone[c].releaseCoef);
    EXPECT_EQ(together[c].blockMinGain, alone[c].blockMinGain);
    EXPECT_EQ(together[c].currentGain, alone[c].currentGain);
  }
}

} // namespace
} // namespace tavrel
