#pragma once
#include "sdk/aax/AaxResult.h"
#include "sdk/aax/HostInterfaces.h"

namespace aaxlite {

class EffectParameters;

// The editor object a host creates per instance. It finds its instance
// through the effect object the host hands it, and shows itself in the
// host's view container while the host provides one.
class EffectGUI
{
public:
  EffectGUI();
  virtual ~EffectGUI();
  EffectGUI(const EffectGUI&) = delete;
  EffectGUI& operator=(const EffectGUI&) = delete;

  // Virtual like every host request, so hosts reach the module's code
  // through the object alone.
  virtual AAX_Result Initialize(EffectParameters* effect);
  // A container opens the editor in it; null closes the editor.
  virtual AAX_Result SetViewContainer(IViewContainer* container);

  virtual AAX_Result GetViewSize(int32_t* width, int32_t* height) const = 0;
  virtual AAX_Result SetControlHighlightInfo(const char* paramId, bool isHighlighted, int32_t colour) = 0;

protected:
  virtual AAX_Result CreateViewContainer() = 0;
  virtual AAX_Result DeleteViewContainer() = 0;
  EffectParameters* GetEffectParameters() const { return mEffect; }
  IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  EffectParameters* mEffect = nullptr;
  IViewContainer* mViewContainer = nullptr;
};

} // namespace aaxlite
