#include "core/Parameters.h"
#include "core/TavrelT510.h"
#include "dsp/Levels.h"
#include "ui/PageDocuments.h"
#include "ui/PageTags.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// The parameters the plug-in sets itself, in the order the page gets them.
constexpr int kParamsSetByPlugin[] = {kParamInputTrim, kParamOutputTrim, kParamAutoGain,
                                      kParamAutoGR,    kParamThreshold,  kParamOutGain};

constexpr double kMeterFloorDb = -120.0;

} // namespace

void TavrelT510::HandleEditorOpen()
{
  SendAllParameterValues();
  const std::string info = PluginInfoDocument(*this);
  SendArbitraryMessageToPage(kMsgTagPluginInfo, int(info.size()), info.data());
  ScanUserPresets();
  SendUserPresetList(*this);
}

void TavrelT510::HandleIdle()
{
  if (cachedSampleRate == 0)
    return;

  // Taken and cleared before the values are read, so that a change made
  // while they are sent raises the flag for the next tick.
  if (paramsChangedByDsp.exchange(false))
    for (const int idx : kParamsSetByPlugin)
      SendParameterValueToPage(idx, GetParam(idx)->GetNormalized(), true);

  SendControlValueToPage(kCtrlTagInputLevel, std::max<double>(kMeterFloorDb, inputAnalyser.levelDb));
  SendControlValueToPage(kCtrlTagOutputLevel, std::max<double>(kMeterFloorDb, outputAnalyser.levelDb));
  SendControlValueToPage(kCtrlTagGainChange, AmpToDb(std::fabs(blockGain)));
}

} // namespace tavrel
