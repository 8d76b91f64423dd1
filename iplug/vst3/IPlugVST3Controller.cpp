#include "iplug/vst3/IPlugVST3.h"

#include "iplug/vst3/IPlugVST3View.h"

#include "iplug/vst3/Vst3Strings.h"

#include <algorithm>
#include <cstring>

namespace iplug {

namespace {

// Switches have one step, choices one fewer than their texts, continuous
// parameters none.
int32_t StepCount(const IParam& param)
{
  switch (param.GetType())
  {
  case IParam::Type::Bool:
    return 1;
  case IParam::Type::Enum:
    return std::max(param.NDisplayTexts() - 1, 0);
  default:
    return 0;
  }
}

} // namespace

IParam* IPlugVST3::ParamForId(v3_param_id id)
{
  if (id == kBypassParamId)
    return &mBypassParam;
  return id < v3_param_id(NParams()) ? GetParam(int(id)) : nullptr;
}

const IParam* IPlugVST3::ParamForId(v3_param_id id) const
{
  return const_cast<IPlugVST3*>(this)->ParamForId(id);
}

// The plug-in's parameters, then the bypass.
int32_t IPlugVST3::GetParameterCount() const { return NParams() + 1; }

v3_result IPlugVST3::GetParameterInfo(int32_t index, v3_param_info* info) const
{
  if (!info || index < 0 || index >= GetParameterCount())
    return V3_INVALID_ARG;
  const bool isBypass = index == NParams();
  const v3_param_id id = isBypass ? kBypassParamId : v3_param_id(index);
  const IParam& param = *ParamForId(id);

  *info = v3_param_info{};
  info->param_id = id;
  vst3::CopyToUtf16(param.GetName(), info->title, 128);
  vst3::CopyToUtf16(param.GetLabel(), info->units, 128);
  info->step_count = StepCount(param);
  info->default_normalised_value = param.ToNormalized(param.GetDefault());
  info->unit_id = vst3::kRootUnitId;
  info->flags = V3_PARAM_CAN_AUTOMATE;
  if (isBypass)
    info->flags |= V3_PARAM_IS_BYPASS;
  else if (param.GetType() == IParam::Type::Enum)
    info->flags |= V3_PARAM_IS_LIST;
  return V3_OK;
}

v3_result IPlugVST3::GetParamStringByValue(v3_param_id id, double normalized, int16_t* text) const
{
  const IParam* param = ParamForId(id);
  if (!param || !text)
    return V3_FALSE;
  vst3::CopyToUtf16(param->GetDisplayForNormalized(normalized), text, 128);
  return V3_OK;
}

v3_result IPlugVST3::GetParamValueByString(v3_param_id id, const int16_t* text, double* normalized) const
{
  const IParam* param = ParamForId(id);
  double plain = 0.0;
  if (!param || !text || !normalized || !param->MapDisplayText(vst3::Utf16ToUtf8(text, 128), plain))
    return V3_FALSE;
  *normalized = std::clamp(param->ToNormalized(param->Constrain(plain)), 0.0, 1.0);
  return V3_OK;
}

double IPlugVST3::NormalizedParamToPlain(v3_param_id id, double normalized) const
{
  const IParam* param = ParamForId(id);
  return param ? param->FromNormalized(normalized) : normalized;
}

double IPlugVST3::PlainParamToNormalized(v3_param_id id, double plain) const
{
  const IParam* param = ParamForId(id);
  return param ? std::clamp(param->ToNormalized(param->Constrain(plain)), 0.0, 1.0) : plain;
}

double IPlugVST3::GetParamNormalized(v3_param_id id) const
{
  const IParam* param = ParamForId(id);
  return param ? param->GetNormalized() : 0.0;
}

// A value the host sets on the controller is stored and goes to the editor
// side and the page at once, as stored: a value outside 0 to 1, or not a
// number, reaches the page constrained. The change handler runs when the
// host delivers the same change with a process call.
v3_result IPlugVST3::SetParamNormalized(v3_param_id id, double normalized)
{
  IParam* param = ParamForId(id);
  if (!param)
    return V3_FALSE;
  param->SetNormalized(normalized);
  if (id != kBypassParamId)
  {
    HandleUiParameterChange(int(id), kHost);
    SendParameterValueToPage(int(id), param->GetNormalized(), true);
  }
  return V3_OK;
}

v3_plugin_view** IPlugVST3::CreateView(const char* name)
{
  if (!GetConfig().plugHasUI || !name || std::strcmp(name, "editor") != 0)
    return nullptr;
  return (new IPlugVST3View(*this))->Interface();
}

void IPlugVST3::ResizeHostEditorWindow(int width, int height)
{
  if (!mAttachedViews.empty())
    mAttachedViews.back()->RequestResize(width, height);
}

} // namespace iplug
