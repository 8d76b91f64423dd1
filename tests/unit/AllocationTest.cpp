#include "AllocationCounter.h"
#include "ProcessingFixture.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

// After the first reset the audio path allocates nothing, also when a
// parameter change makes it reset itself inside a block, and neither does
// queueing the host's values for the page there.
TEST(RealTime, ProcessBlockAllocatesNothingAfterTheFirstReset)
{
  auto plugin = MakeProcessingPlugin(48000, 256);
  HostSets(*plugin, kParamLinkIO, 1);
  HostSets(*plugin, kParamMakeupGain, 1);
  Block block(256);
  plugin->SetTransportIsRunning(true);
  // The recording of host notifications is the test's, not the audio path's.
  plugin->informed.reserve(1 << 16);
  plugin->handled.reserve(1 << 16);

  const int changes[][2] = {{kParamThreshold, -30}, {kParamOversampling, 3}, {kParamAutoGain, 1}, {kParamAutoGR, 1},
                            {kParamRatio, 6},       {kParamOversampling, 1}, {kParamAnalog, 0},   {kParamDryWet, 40},
                            {kParamOversampling, 0}, {kParamHiss, 0},        {kParamBypass, 1},   {kParamBypass, 0}};
  long counted = 0;
  for (int i = 0; i < 300; ++i)
  {
    if (i % 25 == 0)
    {
      const auto& change = changes[(i / 25) % 12];
      HostSets(*plugin, change[0], change[1]);
    }
    if (i == 290)
      plugin->SetTransportIsRunning(false);
    FillDrums(block, 48000, long(i) * 256);
    StartCountingAllocations();
    plugin->EnqueueParamValueForPage(i % kParamCount);
    plugin->ProcessBlock(block.Inputs(), block.Outputs(), 256);
    const long allocations = StopCountingAllocations();
    counted += allocations;
    ASSERT_EQ(allocations, 0) << "block " << i;
  }
  EXPECT_EQ(counted, 0);
}

} // namespace
} // namespace tavrel::test
