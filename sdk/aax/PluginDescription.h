#pragma once
#include "sdk/aax/Description.h"

// Supplied by the plug-in: describes its effects into the host's collection
// when the host registers the module.
aaxlite::AAX_Result DescribeAaxEffects(aaxlite::ICollection* collection);
