// What reading a huge state costs in memory, measured in a child process of
// its own. The time it takes is the state benchmark's concern.
#include "../modules/ChildProcess.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

constexpr size_t kMegabyte = 1024 * 1024;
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

std::vector<double> Values(const TavrelT510& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < kParamCount; ++i)
    values.push_back(plugin.GetParam(i)->Value());
  return values;
}

// A state block whose text is `head`, `count` times `unit`, then `tail`,
// built in place so that nothing but the chunk holds its bytes.
iplug::ByteChunk Block(const std::string& head, const std::string& unit, size_t count, const std::string& tail)
{
  const size_t n = head.size() + unit.size() * count + tail.size();
  iplug::ByteChunk chunk;
  chunk.Resize(int(4 + n));
  uint8_t* p = chunk.GetData();
  for (int i = 0; i < 4; ++i)
    *p++ = uint8_t(n >> (8 * i));
  p = static_cast<uint8_t*>(std::memcpy(p, head.data(), head.size())) + head.size();
  for (size_t i = 0; i < count; ++i)
    p = static_cast<uint8_t*>(std::memcpy(p, unit.data(), unit.size())) + unit.size();
  std::memcpy(p, tail.data(), tail.size());
  return chunk;
}

// A saved state with values of its own and one more member, "extra":
// `opening`, `count` times `unit`, `closing`. Gives the chunk, and the
// values the state holds in `held`.
iplug::ByteChunk SavedStateWithExtra(const std::string& opening, const std::string& unit, size_t count,
                                     const std::string& closing, std::vector<double>& held)
{
  auto writer = MakePlugin();
  writer->GetParam(kParamThreshold)->Set(-24.5);
  writer->GetParam(kParamRatio)->Set(4.0);
  writer->GetParam(kParamDryWet)->Set(80.0);
  held = Values(*writer);
  iplug::ByteChunk saved;
  writer->WriteStateChunk(saved);
  // The document without its closing brace.
  const std::string members(reinterpret_cast<const char*>(saved.GetData()) + 4, size_t(saved.Size() - 5));
  return Block(members + R"(,"extra":)" + opening, unit, count, closing + "}");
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
  constexpr size_t kDepth = 10'000'000;
  const CostCase cases[] = {
    {"a state whose params opens 10 million arrays, refused",
     [](std::vector<double>&) { return Block(R"({"params":)", "[", kDepth, std::string(kDepth, ']') + "}"); }},
    {"a state with a member holding a flat array of 20 MB, applied",
     [](std::vector<double>& applied) { return SavedStateWithExtra("[", "0,", 10 * kMegabyte, "0]", applied); }},
    {"a state with a member holding a string of 20 MB, applied",
     [](std::vector<double>& applied) { return SavedStateWithExtra("\"", "x", 20 * kMegabyte, "\"", applied); }},
  };

  for (const CostCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunInChildProcess([&c]() -> std::string {
                auto plugin = MakePlugin();
                plugin->GetParam(kParamThreshold)->Set(-10.0);
                std::vector<double> applied;
                const iplug::ByteChunk chunk = c.make(applied);
                const std::vector<double> before = Values(*plugin);
                if (!ResetPeak())
                  return "the peak memory cannot be lowered";
                const size_t held = PeakResidentBytes();

                const int result = plugin->ReadStateChunk(chunk, 0);
                const size_t growth = PeakResidentBytes() - held;

                if (growth >= kLargestGrowth)
                  return "the peak memory grew by " + std::to_string(growth / kMegabyte) + " MB";
                if (applied.empty() && (result != -1 || Values(*plugin) != before))
                  return "the state was not refused whole";
                if (!applied.empty() && (result != chunk.Size() || Values(*plugin) != applied))
                  return "the state was not applied";
                return "";
              }),
              "");
  }
}

} // namespace
} // namespace tavrel::test
