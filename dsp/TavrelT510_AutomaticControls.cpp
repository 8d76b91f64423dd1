#include "core/TavrelT510.h"
#include "dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

// A stop of the host's transport switches both automatic controls off.
void TavrelT510::TransportStep()
{
  if (GetTransportIsRunning())
  {
    transportWasRunning = true;
    return;
  }
  if (!transportWasRunning)
    return;

  transportWasRunning = false;
  GetParam(kParamAutoGain)->Set(0.0);
  GetParam(kParamAutoGR)->Set(0.0);
  SetParameterFromPlugin(kParamAutoGain, 0.0);
  SetParameterFromPlugin(kParamAutoGR, 0.0);
  paramsChangedByDsp = true;
}

// The learnt gain becomes the input trim, from the next block on.
void TavrelT510::AutoGainStep()
{
  if (!GetParam(kParamAutoGain)->Bool())
    return;
  const double trim = AmpToDb(std::fabs(double(inputAnalyser.learntGain)));
  WriteParameterFromDsp(kParamInputTrim, std::clamp(trim, -30.0, 15.0));
  paramsChangedByDsp = true;
}

// Nudges the threshold so that the held gain reduction approaches the target.
void TavrelT510::AutoGainReductionStep()
{
  if (!GetParam(kParamAutoGR)->Bool() || !GetParam(kParamCompIn)->Bool() || !(inputAnalyser.levelDb > -60.0))
    return;

  const double held = std::round(AmpToDb(std::fabs(double(grHold))));
  const double target = GetParam(kParamTargetGR)->Value();
  if (held != target)
  {
    const double factor = held > target ? 0.99 : 1.01;
    const double n = GetParam(kParamThreshold)->GetNormalized();
    WriteParameterFromDsp(kParamThreshold, std::clamp(-60.0 + 60.0 * (n * factor), -60.0, 0.0));
    grHold = grHold * factor;
  }
  paramsChangedByDsp = true;
}

} // namespace tavrel
