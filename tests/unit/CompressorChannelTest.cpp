#include "dsp/CompressorChannel.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tavrel
