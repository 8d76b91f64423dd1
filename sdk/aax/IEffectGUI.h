#pragma once
#include "sdk/aax/AaxResult.h"
#include "sdk/aax/HostInterfaces.h"

namespace aaxlite {

class IEffectParameters;

// The editor object a host creates per instance, as the host sees it.
class IEffectGUI
{
public:
  virtual ~IEffectGUI() = default;

  // The effect object of the instance this editor shows.
  virtual AAX_Result Initialize(IEffectParameters* effect) = 0;
  // A container opens the editor in it; null closes the editor.
  virtual AAX_Result SetViewContainer(IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(int32_t* width, int32_t* height) const = 0;
  virtual AAX_Result SetControlHighlightInfo(const char* paramId, bool isHighlighted, int32_t colour) = 0;
};

} // namespace aaxlite
