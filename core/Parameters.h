#pragma once

namespace iplug { class IPluginBase; }

namespace tavrel {

enum EParams
{
  kParamThreshold = 0,
  kParamRatio,
  kParamOutGain,
  kParamCompIn,
  kParamAnalog,
  kParamHiss,
  kParamTargetGR,
  kParamAutoGR,
  kParamInputTrim,
  kParamOutputTrim,
  kParamLinkIO,
  kParamMakeupGain,
  kParamAutoGain,
  kParamAutoGainTarget,
  kParamBypass,
  kParamOversampling,
  kParamDryWet,
  kParamCount
};

// Declares the 17 parameters in the store, in their fixed declaration order.
void DeclareParameters(iplug::IPluginBase& plugin);

} // namespace tavrel
