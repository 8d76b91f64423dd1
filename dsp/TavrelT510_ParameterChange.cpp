#include "core/TavrelT510.h"
#include "dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

constexpr double kRatioTolerance = 1e-6;

} // namespace

// A restored state holds the derived values as they were saved; deriving
// them again from the others would overwrite them. The processing objects
// follow every restored value all the same.
void TavrelT510::HandleParameterChange(int paramIdx, iplug::ChangeSource source, int)
{
  const bool derive = source != iplug::kPresetRecall;
  ApplyParameterAction(paramIdx, derive);
  if (derive)
    MakeupGainStep(paramIdx);
}

void TavrelT510::ApplyParameterAction(int paramIdx, bool derive)
{
  auto value = [this](int idx) { return GetParam(idx)->Value(); };

  switch (paramIdx)
  {
    case kParamThreshold:
      for (auto& channel : compressorChannels)
      {
        channel.thresholdDb = value(kParamThreshold);
        channel.thresholdLinear = DbToAmp(value(kParamThreshold));
      }
      ApplyParameterAction(kParamRatio, derive);
      break;
    case kParamRatio:
      // Hosts that keep normalised values in single precision deliver 4 as
      // 3.99999988; a whole ratio must not drop to the one below it.
      for (auto& channel : compressorChannels)
        channel.ratio = std::trunc(value(kParamRatio) + kRatioTolerance);
      grHold = 1.0;
      break;
    case kParamOutGain:
      for (auto& stage : postStage)
        stage.gain = DbToAmp(value(kParamOutGain));
      break;
    case kParamAnalog:
      for (auto* stages : {preStage, postStage})
        for (int c = 0; c < 2; ++c)
          stages[c].analogOff = value(kParamAnalog) < 0.5;
      grHold = 1.0;
      break;
    case kParamHiss:
      for (auto* stages : {preStage, postStage})
        for (int c = 0; c < 2; ++c)
          stages[c].hissOn = value(kParamHiss) >= 0.5;
      break;
    case kParamTargetGR:
      grHold = 1.0;
      break;
    case kParamAutoGR:
      grHold = 1.0;
      paramsChangedByDsp = true;
      break;
    case kParamInputTrim:
      if (derive && GetParam(kParamLinkIO)->Bool())
        LinkOutputTrim();
      grHold = 1.0;
      break;
    case kParamAutoGain:
      inputAnalyser.Restart();
      paramsChangedByDsp = true;
      break;
    case kParamAutoGainTarget:
      inputAnalyser.targetLevel = value(kParamAutoGainTarget);
      inputAnalyser.Restart();
      if (GetParam(kParamAutoGR)->Bool() && GetParam(kParamAutoGain)->Bool())
        ApplyParameterAction(kParamAutoGR, derive);
      break;
    case kParamBypass:
      bypassOn = value(kParamBypass) >= 0.5;
      break;
    case kParamOversampling:
      forceReset = true;
      grHold = 1.0;
      break;
    default:
      break;
  }
}

void TavrelT510::WriteParameterFromDsp(int paramIdx, double plain)
{
  iplug::IParam* param = GetParam(paramIdx);
  param->Set(plain);
  SetParameterFromPlugin(paramIdx, param->GetNormalized());
}

// With "link I/O" on, the output trim mirrors the input trim.
void TavrelT510::LinkOutputTrim()
{
  WriteParameterFromDsp(kParamOutputTrim, -GetParam(kParamInputTrim)->Value());
  paramsChangedByDsp = true;
}

// Automatic make-up: an estimate of the gain reduction at the threshold,
// less the magnitude of the output trim.
void TavrelT510::MakeupGainStep(int paramIdx)
{
  if (!GetParam(kParamMakeupGain)->Bool())
    return;
  if (paramIdx != kParamThreshold && paramIdx != kParamRatio && paramIdx != kParamOutputTrim &&
      paramIdx != kParamMakeupGain)
    return;

  const double t = GetParam(kParamThreshold)->Value();
  const double r = GetParam(kParamRatio)->Value();
  const double d = ((0.0 - t) / r + t) * 0.707;
  const double m = std::fabs(std::max(-20.0, d)) - std::fabs(GetParam(kParamOutputTrim)->Value());
  iplug::IParam* outGain = GetParam(kParamOutGain);
  outGain->Set(m);
  paramsChangedByDsp = true;
  SetParameterFromPlugin(kParamOutGain, outGain->GetNormalized());
}

} // namespace tavrel
