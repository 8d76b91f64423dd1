#pragma once
#include "sdk/aax/EffectGUI.h"

namespace iplug {

class IPlugAAX;

// The framework's editor object for AAX hosts. It hands the host's view
// container to the plug-in's view interface while the host shows the editor.
// This build has no platform web view, so the editor itself stays empty.
class AAX_CEffectGUI_IPLUG : public aaxlite::EffectGUI
{
public:
  aaxlite::AAX_Result GetViewSize(int32_t* width, int32_t* height) const override;
  aaxlite::AAX_Result SetControlHighlightInfo(const char* paramId, bool isHighlighted, int32_t colour) override;

protected:
  aaxlite::AAX_Result CreateViewContainer() override;
  aaxlite::AAX_Result DeleteViewContainer() override;

private:
  IPlugAAX* Plugin() const;
};

} // namespace iplug
