/*
 * Gives each parameter its name, default, range and step on the plug-in's store. Parameters are
 * reached by enum index, so the call order here need not follow the enum's order.
 */
#include "core/Parameters.h"

#include "iplug/IPluginBase.h"

namespace tavrel {

void DeclareParameters(iplug::IPluginBase& plugin)
{
  auto p = [&plugin](int idx) { return plugin.GetParam(idx); };
  // The state document stores these names and matches them byte for byte when reading, so renaming
  // a parameter makes saved state stop setting it.
  p(kParamThreshold)->InitGain("threshold", 0.0, -60.0, 0.0, 0.1);
  p(kParamRatio)->InitDouble("ratio", 1.0, 1.0, 20.0, 0.1);
  p(kParamOutGain)->InitGain("out gain", 0.0, -20.0, 20.0, 0.1);
  p(kParamOversampling)->InitEnum("oversampling", 0, {"Auto", "2x", "4x", "8x"});
  p(kParamCompIn)->InitBool("comp. in", true);
  p(kParamMakeupGain)->InitBool("makeup gain", false);
  p(kParamTargetGR)->InitGain("target GR", -5.0, -20.0, 0.0, 0.5);
  p(kParamAutoGR)->InitBool("auto GR", false);
  p(kParamAnalog)->InitBool("analog", true);
  p(kParamHiss)->InitBool("hiss", true);
  p(kParamInputTrim)->InitGain("input trim", 0.0, -30.0, 15.0, 0.1);
  p(kParamOutputTrim)->InitGain("output trim", 0.0, -30.0, 15.0, 0.1);
  p(kParamLinkIO)->InitBool("link I/O", false);
  p(kParamAutoGain)->InitBool("auto gain", false);
  p(kParamAutoGainTarget)->InitEnum("auto gain target", 0, {"0VU", "+1VU", "+2VU", "+3VU"});
  p(kParamBypass)->InitBool("Bypass", false);
  p(kParamDryWet)->InitPercentage("Dry/Wet", 100.0);
}

} // namespace tavrel
