#pragma once
#include "sdk/aax/IEffectParameters.h"

namespace aaxlite {

// The library's base for a plug-in's effect object: it keeps the host's
// controller and the change count, and carries the plug-in's own parameter
// changes to the host's automation.
class EffectParameters : public IEffectParameters
{
public:
  EffectParameters();
  ~EffectParameters() override;
  EffectParameters(const EffectParameters&) = delete;
  EffectParameters& operator=(const EffectParameters&) = delete;

  AAX_Result Initialize(IController* controller) override;
  AAX_Result GetNumberOfChanges(int32_t* count) const override;
  AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) override;

protected:
  // Runs once the controller is known.
  virtual AAX_Result EffectInit() = 0;
  IController* Controller() const { return mController; }

  // Requests to the host's automation for one of our parameters.
  AAX_Result SetParameterNormalizedValue(const char* paramId, double normalizedValue);
  AAX_Result TouchParameter(const char* paramId);
  AAX_Result ReleaseParameter(const char* paramId);

  int32_t mNumPlugInChanges = 0;

private:
  IController* mController = nullptr;
};

} // namespace aaxlite
