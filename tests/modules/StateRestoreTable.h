#pragma once
// The saved states that every format's restore is tried with, and the check
// that runs them through one format: a state as the plug-in writes it, the
// damaged forms of it that users have met, chunks too short to hold
// anything, and the framework's raw layout of 17 doubles.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

constexpr int kStateParams = 17;

struct StateRow
{
  std::string what;
  // The state block, or what is left of it.
  std::vector<uint8_t> bytes;
  // The host's data ends inside or before the block: a stream or file cut
  // short keeps nothing of what the format puts after the block.
  bool cutShort = false;
  // The plain values a restore leaves; none when the state must be refused.
  std::optional<std::array<double, kStateParams>> restored;
};

std::vector<StateRow> StateRows();

// The table's first row: a state as the plug-in writes it, which every
// entry restores.
StateRow WrittenState();

// The normalised form of a parameter's plain value.
double NormalizedValue(int paramIdx, double plain);

// What the host, and the page where the load came from the page, were told
// about one load: the format's answer and every notice, in order.
struct Told
{
  intptr_t answer = 0;
  std::vector<std::string> notices;
  bool operator==(const Told&) const = default;
};

// One instance of a format, driven the way that format's host drives it.
class StateTarget
{
public:
  virtual ~StateTarget() = default;
  // The host automates a parameter; it takes effect by the next block.
  virtual void SetFromHost(int paramIdx, double normalized) = 0;
  // One block of the test signal; the output samples, channel by channel.
  virtual std::vector<float> Process() = 0;
  // Every parameter's normalised value, as the host reads it.
  virtual std::vector<double> HostValues() = 0;
  // What the host would store now: the bytes of the format's get requests,
  // and of the preset slots where the format keeps any.
  virtual std::vector<uint8_t> Saved() = 0;
  // Hands the row to the instance the format's way.
  virtual Told Load(const StateRow& row) = 0;
  // The values a load of the row leaves, or none when the load must be
  // refused: the row's own, unless what the format puts around the row
  // decides otherwise.
  virtual std::optional<std::array<double, kStateParams>> Expected(const StateRow& row) { return row.restored; }
  // What a restore tells, given the values it left; what a refusal tells.
  virtual Told ToldOnRestore() = 0;
  virtual Told ToldOnRefusal() = 0;
};

// For every row, two instances made from the same random seed are set up
// and run alike, and one of them loads the row. A restore must leave the
// expected values, within `tolerance` of their normalised forms, and tell
// what the target says a restore tells. A refusal must tell what the target
// says a refusal tells, leave every value and the saved bytes as they were,
// and the audio of the next blocks must be that of the instance that never
// saw the load.
void CheckStateRows(const std::function<std::unique_ptr<StateTarget>()>& make, double tolerance);

// The notice text for a normalised value, the same wherever it is written.
std::string ValueText(double normalized);

// The value of every parameter, in index order.
std::vector<double> EachParameter(const std::function<double(int)>& valueOf);

// The samples of every channel, one channel after the other.
std::vector<float> Joined(const std::vector<std::vector<float>>& channels);

} // namespace tavrel::test
