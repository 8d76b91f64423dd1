/*
 * Tests the VU-style auto-gain analyser and the learning rule in AutoGainBase. ScriptedAnalyser
 * replaces measurement with a list of levels, one per LearnAndApply call, so the rule can be
 * driven with exact dB values while ClearDetector calls are counted. The VU tests check the
 * follower coefficients per rate, which channel feeds the followers, the reading on the VU scale
 * and the gain learnt from it, and that Restart clears the followers and the learnt state but
 * keeps the coefficients.
 */
#include "dsp/AutoGain.h"
#include "dsp/Levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

// Scale from sample magnitude to follower value: with unit coefficients a fed 0.8 leaves both
// followers at 0.8 times this.
constexpr double kVuScale = 1.566751070108135;

// Reports one scripted level per block, so the learning rule can be driven
// with exact levels.
class ScriptedAnalyser final : public AutoGainBase
{
public:
  explicit ScriptedAnalyser(std::vector<double> levels) : mLevels(std::move(levels)) {}

  double Analyze(double**, int) override
  {
    // Each call takes the next scripted level, so a case must script at least as many levels as it
    // makes LearnAndApply calls.
    levelDb = mLevels[mNext++];
    return levelDb;
  }
  void SetAnalysisRate(int) override {}
  void ClearDetector() override { ++clears; }

  int clears = 0;

private:
  std::vector<double> mLevels;
  std::size_t mNext = 0;
};

void SetUnitCoefficients(AutoGainVU& vu)
{
  // Coefficients of 1 make each follower take its input in one sample, so a single Analyze call
  // shows what was fed.
  vu.follower1Rise = vu.follower1Fall = vu.follower2Rise = vu.follower2Fall = 1.0;
}

TEST(AutoGainVU, CoefficientsDecayTo60DbIn300Ms)
{
  // Each coefficient is 10^(-3 / (0.3·rate)), a 60 dB fall over 300 ms: at 44100 that is exp(-3·ln
  // 10 / 13230) ≈ 0.999478; a rate of 0 gives 0.
  const struct { int rate; double coefficient; } cases[] = {
    {44100, 0.9994780081461754}, {48000, 0.9995204098124498}, {96000, 0.999760176148485}, {0, 0.0}};
  for (const auto& c : cases)
  {
    AutoGainVU vu;
    vu.SetAnalysisRate(c.rate);
    EXPECT_EQ(vu.detectorRate, c.rate);
    EXPECT_EQ(vu.follower1Rise, c.coefficient) << c.rate;
    EXPECT_EQ(vu.follower1Fall, c.coefficient) << c.rate;
    EXPECT_EQ(vu.follower2Rise, c.coefficient) << c.rate;
    EXPECT_EQ(vu.follower2Fall, c.coefficient) << c.rate;
  }
}

TEST(AutoGainVU, LargestMagnitudeOverTheChannelsFeedsTheFollowers)
{
  const struct { double left, right; int channels; double fed; } cases[] = {
    {0.5, -0.8, 2, 0.8}, {-0.8, 0.5, 2, 0.8}, {0.5, -0.8, 1, 0.5}, {0.5, -0.8, 0, 0.0}};
  for (const auto& c : cases)
  {
    AutoGainVU vu;
    SetUnitCoefficients(vu);
    vu.numChannels = c.channels;
    double left = c.left, right = c.right;
    double* buffers[] = {&left, &right};
    vu.Analyze(buffers, 1);
    EXPECT_EQ(vu.follower1, c.fed * kVuScale) << c.left << "/" << c.right << " on " << c.channels;
    EXPECT_EQ(vu.follower2, c.fed * kVuScale);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST(AutoGainVU, SteadyLevelReadsOnTheVuScaleAndIsLearnt)
{
  // 0.1 is -20 dB; with the +3.9 dB factor and the 18 dB offset it reads 1.9.
  // The signal path's conversion constants are not exact inverses, hence the
  // tolerance.
  const struct { double target, gainDb; } cases[] = {{0.0, -1.9}, {3.0, 1.1}};
  for (const auto& c : cases)
  {
    AutoGainVU vu;
    vu.SetAnalysisRate(44100);
    vu.Restart();
    vu.targetLevel = c.target;
    vu.numChannels = 1;
    std::vector<double> block(512, 0.1);
    double* buffers[] = {block.data()};
    vu.LearnAndApply(buffers, 512);
    EXPECT_NEAR(vu.GetLevelDb(), 1.9, 1e-12);
    EXPECT_EQ(vu.loudestLevel, vu.GetLevelDb());
    EXPECT_NEAR(vu.learntGain / DbToAmp(c.gainDb), 1.0, 1e-12) << c.target;
  }
}

TEST(AutoGainVU, EmptyBlockReadsMinusInfinityAndLearnsNothing)
{
  AutoGainVU vu;
  vu.SetAnalysisRate(44100);
  vu.Restart();
  vu.numChannels = 2;
  // With no samples the level reads minus infinity, below the -60 dB floor, so nothing is learnt
  // and the loudest level keeps its restart value of -100.
  vu.LearnAndApply(nullptr, 0);
  EXPECT_EQ(vu.GetLevelDb(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(vu.learntGain, 1.0);
  EXPECT_EQ(vu.loudestLevel, -100.0);
}

TEST(AutoGainVU, RestartClearsTheFollowersAndForgetsTheLoudestLevel)
{
  AutoGainVU vu;
  vu.SetAnalysisRate(48000);
  vu.targetLevel = 0.0;
  vu.numChannels = 1;
  std::vector<double> block(64, 0.5);
  double* buffers[] = {block.data()};
  vu.LearnAndApply(buffers, 64);
  ASSERT_NE(vu.learntGain, 1.0);

  vu.Restart();
  EXPECT_EQ(vu.follower1, 0.0);
  EXPECT_EQ(vu.follower2, 0.0);
  EXPECT_EQ(vu.learntGain, 1.0);
  EXPECT_EQ(vu.loudestLevel, -100.0);
  // Restart keeps the coefficients SetAnalysisRate set for 48 kHz.
  EXPECT_EQ(vu.follower1Rise, 0.9995204098124498);
}

TEST(AutoGainBase, LearnsOnlyNewLoudestLevelsAtOrAboveTheFloor)
{
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // A level is learnt only if it is louder than every earlier one and at least -60 dB; the gain is
  // target minus level, capped at +30 dB, so -10 gives +10 while -60 would need +60 and gets 30.
  // NaN fails every comparison and is never learnt.
  const struct
  {
    const char* name;
    double target;
    std::vector<double> levels;
    double loudest;
    double gainDb;
  } cases[] = {
    {"first level learnt", 0.0, {-10.0}, -10.0, 10.0},
    {"quieter block ignored", 0.0, {-10.0, -20.0}, -10.0, 10.0},
    {"louder block lowers the gain", 0.0, {-10.0, -20.0, -4.0}, -4.0, 4.0},
    {"equal level not relearnt", 3.0, {-5.0, -5.0}, -5.0, 8.0},
    {"above the target gives a cut", 0.0, {12.0}, 12.0, -12.0},
    {"below the floor never", 0.0, {-70.0, -61.0, -60.5, -70.0}, -100.0, 0.0},
    {"the floor itself, capped at +30", 0.0, {-60.0}, -60.0, 30.0},
    {"40 dB short learns +30", 0.0, {-40.0}, -40.0, 30.0},
    {"not a number", 0.0, {nan}, -100.0, 0.0},
  };
  for (const auto& c : cases)
  {
    ScriptedAnalyser analyser(c.levels);
    analyser.targetLevel = c.target;
    // One call per scripted level; the scripted Analyze never reads the null buffer.
    for (std::size_t i = 0; i < c.levels.size(); ++i)
      analyser.LearnAndApply(nullptr, 0);
    EXPECT_EQ(analyser.loudestLevel, c.loudest) << c.name;
    EXPECT_EQ(analyser.learntGain, DbToAmp(c.gainDb)) << c.name;
  }
}

TEST(AutoGainBase, RestartForgetsWhatWasLearnt)
{
  ScriptedAnalyser analyser({-10.0, -30.0});
  analyser.LearnAndApply(nullptr, 0);
  analyser.Restart();
  EXPECT_EQ(analyser.learntGain, 1.0);
  EXPECT_EQ(analyser.loudestLevel, -100.0);
  EXPECT_EQ(analyser.clears, 1);
  // Restart put the loudest level back at -100, so the quieter -30 is now learnt.
  analyser.LearnAndApply(nullptr, 0);
  EXPECT_EQ(analyser.loudestLevel, -30.0);
}

} // namespace
} // namespace tavrel
