/*
 * Builds IPlugAAX instances and answers the host's parameter questions by ID. Parameter IDs are
 * the texts "1" to "N" kept in mParamIds, so index i has ID i + 1; one extra ID past them names
 * the bypass, which lives outside the plug-in's own parameter list. Host automation arrives
 * through UpdateParameterNormalizedValue, while the plug-in's own edits leave through the host's
 * touch, set and release calls.
 */
#include "iplug/aax/IPlugAAX.h"

#include "iplug/aax/AAX_CEffectGUI_IPLUG.h"

#include <cstdio>
#include <cstring>

namespace iplug {

using namespace aaxlite;

IPlugAAX::IPlugAAX(const InstanceInfo&, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  // With three parameters the IDs are "1", "2" and "3"; ParamIndexFromId maps "2" back to index 1.
  for (int i = 0; i < config.nParams; ++i)
    mParamIds.push_back(std::to_string(i + 1));
  mBypassParam.InitBool(kBypassParamName, false);
}

IEffectParameters* IPlugAAX::Create()
{
  try
  {
    return MakeAaxPlugin(InstanceInfo{});
  }
  catch (...)
  {
    // Nothing may leave the module; the host learns that no instance exists.
    return nullptr;
  }
}

IEffectGUI* IPlugAAX::CreateEditor() { return new AAX_CEffectGUI_IPLUG; }

// The host's sample rate arrives with its controller; the block size keeps
// its starting value until a render brings more frames.
AAX_Result IPlugAAX::EffectInit()
{
  double rate = 0.0;
  if (Controller()->GetSampleRate(&rate) == AAX_SUCCESS)
    SetSampleRate(rate);
  UpdateChannelConnections();
  // The buffers are sized for the maximum channel counts, not the connected ones, so later stem
  // format changes need no resize.
  mBuffers.Resize(MaxNInChans(), MaxNOutChans(), GetBlockSize());
  HandleReset();
  return AAX_SUCCESS;
}

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // The index is not checked here, so it must lie in 0 to NParams() - 1.
  SetParameterNormalizedValue(mParamIds[size_t(paramIdx)].c_str(), normalizedValue);
}

void IPlugAAX::BeginInformHostOfParamChange(int paramIdx) { TouchParameter(mParamIds[size_t(paramIdx)].c_str()); }

void IPlugAAX::EndInformHostOfParamChange(int paramIdx) { ReleaseParameter(mParamIds[size_t(paramIdx)].c_str()); }

void IPlugAAX::ResizeHostEditorWindow(int width, int height)
{
  if (IPlugAAXView_Interface* view = ProvideAaxViewInterface())
    view->ResizeViewContainer(width, height);
}

int IPlugAAX::ParamIndexFromId(const char* paramId) const
{
  if (!paramId)
    return -1;
  // A linear search comparing the host's text with each ID; an unknown or null ID gives -1.
  for (size_t i = 0; i < mParamIds.size(); ++i)
    if (mParamIds[i] == paramId)
      return int(i);
  return -1;
}

const IParam* IPlugAAX::ParamFromId(const char* paramId) const
{
  // The bypass ID is tested first because it has no entry in mParamIds.
  if (paramId && std::strcmp(paramId, kMasterBypassParamId) == 0)
    return &mBypassParam;
  const int idx = ParamIndexFromId(paramId);
  return idx >= 0 ? GetParam(idx) : nullptr;
}

int32_t IPlugAAX::GetNumberOfParameters() const { return int32_t(mParamIds.size()) + 1; }

const char* IPlugAAX::GetParameterIdFromIndex(int32_t index) const
{
  if (index >= 0 && size_t(index) < mParamIds.size())
    return mParamIds[size_t(index)].c_str();
  // The index just past the plug-in's parameters names the bypass; any other, a negative one
  // included, gives null.
  return size_t(index) == mParamIds.size() ? kMasterBypassParamId : nullptr;
}

AAX_Result IPlugAAX::GetParameterName(const char* paramId, std::string* name) const
{
  const IParam* param = ParamFromId(paramId);
  // An unknown ID reports AAX_ERROR_INVALID_PARAMETER_ID, a known ID with a null output pointer
  // AAX_ERROR_NULL_OBJECT; the getters below open with the same checks.
  if (!param || !name)
    return param ? AAX_ERROR_NULL_OBJECT : AAX_ERROR_INVALID_PARAMETER_ID;
  *name = param->GetName();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterDefaultNormalizedValue(const char* paramId, double* value) const
{
  const IParam* param = ParamFromId(paramId);
  if (!param || !value)
    return param ? AAX_ERROR_NULL_OBJECT : AAX_ERROR_INVALID_PARAMETER_ID;
  *value = param->ToNormalized(param->GetDefault());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterNormalizedValue(const char* paramId, double* value) const
{
  const IParam* param = ParamFromId(paramId);
  if (!param || !value)
    return param ? AAX_ERROR_NULL_OBJECT : AAX_ERROR_INVALID_PARAMETER_ID;
  *value = param->GetNormalized();
  return AAX_SUCCESS;
}

// Switches and choices show their display texts, numbers two decimals and
// the unit label.
AAX_Result IPlugAAX::GetParameterValueString(const char* paramId, double normalizedValue, std::string* text) const
{
  const IParam* param = ParamFromId(paramId);
  if (!param || !text)
    return param ? AAX_ERROR_NULL_OBJECT : AAX_ERROR_INVALID_PARAMETER_ID;
  const double plain = param->FromNormalized(normalizedValue);
  if (const char* displayText = param->GetDisplayText(plain))
  {
    *text = displayText;
    return AAX_SUCCESS;
  }
  char number[64];
  // A plain value of 3.14159 with the label "dB" gives "3.14dB"; no space goes between number and
  // label.
  std::snprintf(number, sizeof(number), "%.2f", plain);
  *text = number + param->GetLabel();
  return AAX_SUCCESS;
}

// The host's automation: the value is stored, queued for the page and
// handed to the change handler on the host's thread.
AAX_Result IPlugAAX::UpdateParameterNormalizedValue(const char* paramId, double normalizedValue)
{
  if (paramId && std::strcmp(paramId, kMasterBypassParamId) == 0)
  {
    // The bypass only takes its new value; it is neither queued for the page nor passed to the
    // change handler.
    mBypassParam.SetNormalized(normalizedValue);
    return AAX_SUCCESS;
  }
  const int idx = ParamIndexFromId(paramId);
  if (idx < 0)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  IParam* param = GetParam(idx);
  param->SetNormalized(normalizedValue);
  EnqueueParamValueForPage(idx);
  HandleParameterChange(idx, kHost, -1);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::NotificationReceived(uint32_t type, const void* data, uint32_t size)
{
  if (type == kNotificationTrackNameChanged && data)
  {
    const char* text = static_cast<const char*>(data);
    // strnlen stops at size, so a name without a terminating zero is read no further than the data
    // the host gave.
    SetTrackName(std::string(text, strnlen(text, size)));
  }
  return AAX_SUCCESS;
}

} // namespace iplug
