/*
 * Two gtest checks on rendered audio: a count of unequal samples per channel, and a comparison of
 * 10 ms window levels that skips the near-silent windows.
 */
#include "RenderComparison.h"

#include "Levels.h"

#include <gtest/gtest.h>

namespace hosttest {

void ExpectSameSamples(const render::Audio& actual, const render::Audio& expected)
{
  // ASSERT_EQ returns from this function on failure, so the loop below never reads past the
  // shorter buffer.
  ASSERT_EQ(actual.channels.size(), expected.channels.size());
  ASSERT_EQ(actual.Frames(), expected.Frames());
  for (size_t ch = 0; ch < expected.channels.size(); ++ch)
  {
    size_t differing = 0;
    for (size_t i = 0; i < expected.Frames(); ++i)
      differing += actual.channels[ch][i] != expected.channels[ch][i];
    EXPECT_EQ(differing, 0u) << "channel " << ch;
  }
}

void ExpectSameWindowLevels(const render::Audio& actual, const render::Audio& reference, double sampleRate)
{
  // At 44100 Hz a window is 441 frames, which is why i * 10 below gives the window's start in ms.
  const size_t window = static_cast<size_t>(sampleRate / 100);
  const std::vector<double> actualLevels = render::WindowRmsDbfs(actual, window);
  const std::vector<double> referenceLevels = render::WindowRmsDbfs(reference, window);
  size_t compared = 0;
  for (size_t i = 0; i < referenceLevels.size(); ++i)
  {
    if (referenceLevels[i] < kWindowFloorDbfs)
      continue;
    ++compared;
    EXPECT_NEAR(actualLevels[i], referenceLevels[i], kWindowRmsToleranceDb) << "window at " << i * 10 << " ms";
  }
  // Strictly more than half: with 12 windows, at least 7 must lie above the floor.
  EXPECT_GT(compared, referenceLevels.size() / 2);
}

} // namespace hosttest
