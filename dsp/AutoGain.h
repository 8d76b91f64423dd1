#pragma once
#include "iplug/RelaxedAtomic.h"

namespace tavrel {

// Level analyser on a VU-style dB scale that also learns the gain which
// would bring the loudest level seen since its last restart to a target.
// The analysers live inside the plug-in object and are never deleted through
// a base pointer, so the base has no virtual destructor.
class AutoGainBase
{
public:
  virtual double GetLevelDb();
  virtual double Analyze(double** buffers, int nFrames) = 0;
  virtual void SetAnalysisRate(int rate) = 0;
  virtual void ClearDetector() = 0;

  // Analyses the block and learns from a new loudest level; the samples are
  // left unchanged.
  void LearnAndApply(double** buffers, int nFrames);

  // Restarts learning: no loudest level, unity gain, detector cleared.
  void Restart();

  iplug::RelaxedAtomic<double> targetLevel{0.0};
  iplug::RelaxedAtomic<double> levelDb{-120.0};
  iplug::RelaxedAtomic<double> learntGain{1.0};
  iplug::RelaxedAtomic<double> loudestLevel{-100.0};
  double levelFloor = -60.0;
  int numChannels = 0;

protected:
  AutoGainBase() = default;
  ~AutoGainBase() = default;
};

// Largest magnitude over the channels per frame, +3.9 dB, through two
// cascaded followers; the block's peak in dB plus an 18 dB offset.
class AutoGainVU final : public AutoGainBase
{
public:
  double Analyze(double** buffers, int nFrames) override;
  void SetAnalysisRate(int rate) override;
  void ClearDetector() override;

  // Cleared by the parameter-change handler on any thread.
  iplug::RelaxedAtomic<double> follower1{0.0};
  int detectorRate = 0;
  double follower1Rise = 0.0;
  double follower1Fall = 0.0;
  iplug::RelaxedAtomic<double> follower2{0.0};
  double follower2Rise = 0.0;
  double follower2Fall = 0.0;
  double vuOffset = 18.0;

private:
  template <int Channels>
  double AnalyzeChannels(double** buffers, int nFrames);
};

} // namespace tavrel
