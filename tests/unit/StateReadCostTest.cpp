// What reading a huge state costs in memory, measured in a child process of
// its own. The time it takes is the state benchmark's concern.
#include "../modules/ChildProcess.h"
#include "HugeStates.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

constexpr size_t kLargestGrowth = 64 * kMegabyte;

// The peak resident memory of this process, in bytes; 0 when unknown.
size_t PeakResidentBytes()
{
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status)
    return 0;
  size_t kilobytes = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %zu kB", &kilobytes) == 1)
      break;
  std::fclose(status);
  return kilobytes * 1024;
}

// Lowers the peak to what the process holds now.
bool ResetPeak()
{
  std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  if (!clear)
    return false;
  const bool written = std::fputs("5", clear) >= 0;
  return std::fclose(clear) == 0 && written;
}

struct CostCase
{
  const char* what;
  // The chunk, and the values the read leaves when it applies the state.
  std::function<iplug::ByteChunk(std::vector<double>& applied)> make;
};

// Each read runs in a child of its own, whose peak memory is lowered to
// what it holds once the chunk is built, and may then grow by 64 MB at most.
TEST(StateReadCost, TwentyMegabyteStatesCostLittleMemoryBeyondTheChunk)
{
  const CostCase cases[] = {
    {"a state whose params opens 10 million arrays, refused", [](std::vector<double>&) { return DeeplyNestedState(); }},
    {"a state with a member holding a flat array of 20 MB, applied", StateWithFlatArray},
    {"a state with a member holding a string of 20 MB, applied", StateWithLongString},
  };

  for (const CostCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunInChildProcess([&c]() -> std::string {
                auto plugin = MakePlugin();
                plugin->GetParam(kParamThreshold)->Set(-10.0);
                std::vector<double> applied;
                const iplug::ByteChunk chunk = c.make(applied);
                const std::vector<double> before = ParameterValues(*plugin);
                if (!ResetPeak())
                  return "the peak memory cannot be lowered";
                const size_t held = PeakResidentBytes();

                const int result = plugin->ReadStateChunk(chunk, 0);
                const size_t growth = PeakResidentBytes() - held;

                if (growth >= kLargestGrowth)
                  return "the peak memory grew by " + std::to_string(growth / kMegabyte) + " MB";
                if (applied.empty() && (result != -1 || ParameterValues(*plugin) != before))
                  return "the state was not refused whole";
                if (!applied.empty() && (result != chunk.Size() || ParameterValues(*plugin) != applied))
                  return "the state was not applied";
                return "";
              }),
              "");
  }
}

} // namespace
} // namespace tavrel::test
