/*
 * Counts each editor as a live module object while it exists, and keeps the effect object and view
 * container the host hands it.
 */
#include "sdk/aax/EffectGUI.h"

#include "sdk/aax/LiveObjects.h"

namespace aaxlite {

EffectGUI::EffectGUI() { LiveObjectCount().fetch_add(1); }

EffectGUI::~EffectGUI() { LiveObjectCount().fetch_sub(1); }

AAX_Result EffectGUI::Initialize(IEffectParameters* effect)
{
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;
  mEffect = effect;
  return AAX_SUCCESS;
}

AAX_Result EffectGUI::SetViewContainer(IViewContainer* container)
{
  // Tears down the editor in the old container before switching, so a null container only closes
  // it.
  if (mViewContainer)
    DeleteViewContainer();
  mViewContainer = container;
  return container ? CreateViewContainer() : AAX_SUCCESS;
}

} // namespace aaxlite
