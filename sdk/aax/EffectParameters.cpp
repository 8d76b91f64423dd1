/*
 * Counts each effect object as live while it exists. It stores the host's controller before
 * running the plug-in's own initialization, and forwards the plug-in's set, touch and release
 * requests to that controller.
 */
#include "sdk/aax/EffectParameters.h"

#include "sdk/aax/LiveObjects.h"

namespace aaxlite {

EffectParameters::EffectParameters() { LiveObjectCount().fetch_add(1); }

EffectParameters::~EffectParameters() { LiveObjectCount().fetch_sub(1); }

AAX_Result EffectParameters::Initialize(IController* controller)
{
  if (!controller)
    return AAX_ERROR_NULL_OBJECT;
  // The controller is stored first, so EffectInit can already reach the host through Controller().
  mController = controller;
  return EffectInit();
}

AAX_Result EffectParameters::GetNumberOfChanges(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = mNumPlugInChanges;
  return AAX_SUCCESS;
}

AAX_Result EffectParameters::NotificationReceived(uint32_t, const void*, uint32_t) { return AAX_SUCCESS; }

AAX_Result EffectParameters::SetParameterNormalizedValue(const char* paramId, double normalizedValue)
{
  // Before Initialize has run there is no controller, so the request answers the null-object error
  // and nothing reaches the host.
  return mController ? mController->PostSetValueRequest(paramId, normalizedValue) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result EffectParameters::TouchParameter(const char* paramId)
{
  return mController ? mController->PostTouchRequest(paramId) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result EffectParameters::ReleaseParameter(const char* paramId)
{
  return mController ? mController->PostReleaseRequest(paramId) : AAX_ERROR_NULL_OBJECT;
}

} // namespace aaxlite
