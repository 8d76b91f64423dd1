#pragma once
#include "core/TavrelT510.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavrel::test {

// A plug-in that records what it tells the host and how deep the change
// handler nests.
class RecordingPlugin : public TavrelT510
{
public:
  RecordingPlugin() : TavrelT510(iplug::InstanceInfo{}) {}

  void InformHostOfParamChange(int idx, double normalized) override { informed.emplace_back(idx, normalized); }

  void HandleParameterChange(int idx, iplug::ChangeSource source, int offset) override
  {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    handled.push_back(idx);
    TavrelT510::HandleParameterChange(idx, source, offset);
    --depth;
  }

  std::vector<int> InformedIndices() const
  {
    std::vector<int> indices;
    for (const auto& [idx, value] : informed)
      indices.push_back(idx);
    return indices;
  }

  void Forget()
  {
    informed.clear();
    handled.clear();
    maxDepth = 0;
  }

  std::vector<std::pair<int, double>> informed;
  std::vector<int> handled;
  int depth = 0;
  int maxDepth = 0;
};

// Sets a plain value the way a host does: store, then run the handler.
inline void HostSets(TavrelT510& plugin, int idx, double plain)
{
  plugin.GetParam(idx)->Set(plain);
  plugin.HandleParameterChange(idx, iplug::kHost, -1);
}

} // namespace tavrel::test
