#pragma once
#include "sdk/aax/IEffectGUI.h"

namespace aaxlite {

// The library's base for a plug-in's editor object: it keeps the instance's
// effect object and the host's view container, and tells the plug-in when
// the container comes and goes.
class EffectGUI : public IEffectGUI
{
public:
  EffectGUI();
  ~EffectGUI() override;
  EffectGUI(const EffectGUI&) = delete;
  EffectGUI& operator=(const EffectGUI&) = delete;

  AAX_Result Initialize(IEffectParameters* effect) override;
  AAX_Result SetViewContainer(IViewContainer* container) override;

protected:
  virtual AAX_Result CreateViewContainer() = 0;
  virtual AAX_Result DeleteViewContainer() = 0;
  IEffectParameters* GetEffectParameters() const { return mEffect; }
  IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  IEffectParameters* mEffect = nullptr;
  IViewContainer* mViewContainer = nullptr;
};

} // namespace aaxlite
