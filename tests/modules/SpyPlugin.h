#pragma once
#include "iplug/vst3/IPlugVST3.h"

#include <vector>

namespace tavrel::test {

// A plug-in on the VST3 adapter that records what the adapter asks of it,
// so the adapter can be checked apart from the real signal path. Its audio
// hook doubles the connected inputs into the outputs.
class SpyPlugin : public iplug::IPlugVST3
{
public:
  static constexpr int kGain = 0;   // continuous, -10 .. 10 dB
  static constexpr int kSwitch = 1; // switch

  struct Change
  {
    int paramIdx;
    iplug::ChangeSource source;
    int sampleOffset;
    bool operator==(const Change&) const = default;
  };
  struct Block
  {
    int frames;
    int connectedInputs;
    bool transportRunning;
    double gainWhenProcessed;
  };

  SpyPlugin();

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  void HandleReset() override;
  void HandleParameterChange(int paramIdx, iplug::ChangeSource source, int sampleOffset) override;
  void HandleUiParameterChange(int paramIdx, iplug::ChangeSource source) override;
  void HandleIdle() override { ++idleTicks; }

  // Makes the audio hook set the switch itself, as the audio path does.
  bool setSwitchWhileProcessing = false;

  std::vector<Block> blocks;
  std::vector<double> resetRates;
  std::vector<int> resetBlockSizes;
  std::vector<Change> changes;
  std::vector<Change> uiChanges;
  int idleTicks = 0;
};

} // namespace tavrel::test
