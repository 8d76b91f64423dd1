/*
 * Answers the AAX wrapper with the address of aaxViewInterface.
 */
#include "core/TavrelT510.h"

namespace tavrel {

iplug::IPlugAAXView_Interface* TavrelT510::ProvideAaxViewInterface() { return &aaxViewInterface; }

} // namespace tavrel
