/*
 * Ties the host's editor object to the plug-in: each method finds the IPlugAAX behind the effect
 * parameters and passes view container, size and highlight requests on to it.
 */
#include "iplug/aax/AAX_CEffectGUI_IPLUG.h"

#include "iplug/aax/IPlugAAX.h"

namespace iplug {

using namespace aaxlite;

// Null when the effect parameters are missing or are not an IPlugAAX; every caller below then
// answers AAX_ERROR_NULL_OBJECT.
IPlugAAX* AAX_CEffectGUI_IPLUG::Plugin() const { return dynamic_cast<IPlugAAX*>(GetEffectParameters()); }

AAX_Result AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  IPlugAAX* plugin = Plugin();
  if (!plugin)
    return AAX_ERROR_NULL_OBJECT;
  if (IPlugAAXView_Interface* view = plugin->ProvideAaxViewInterface())
    view->SetViewContainer(GetViewContainer());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  IPlugAAX* plugin = Plugin();
  if (!plugin)
    return AAX_ERROR_NULL_OBJECT;
  if (IPlugAAXView_Interface* view = plugin->ProvideAaxViewInterface())
    view->SetViewContainer(nullptr);
  // The view's container is cleared before the editor closes, so any resize that reaches the view
  // after this is dropped.
  plugin->CloseEditor();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(int32_t* width, int32_t* height) const
{
  IPlugAAX* plugin = Plugin();
  if (!plugin || !width || !height)
    return AAX_ERROR_NULL_OBJECT;
  *width = plugin->GetEditorWidth();
  *height = plugin->GetEditorHeight();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::SetControlHighlightInfo(const char* paramId, bool isHighlighted, int32_t colour)
{
  IPlugAAX* plugin = Plugin();
  if (!plugin)
    return AAX_ERROR_NULL_OBJECT;
  if (IPlugAAXView_Interface* view = plugin->ProvideAaxViewInterface())
    view->SetControlHighlightInfo(paramId, isHighlighted, colour);
  return AAX_SUCCESS;
}

} // namespace iplug
