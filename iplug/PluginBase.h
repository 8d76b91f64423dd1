#pragma once
// The plug-in class derives from the framework base of the format it is
// built for; each deliverable compiles the plug-in with its own definition.
#if defined(IPLUG_VST3)
#include "iplug/vst3/IPlugVST3.h"
namespace iplug { using Plugin = IPlugVST3; }
#elif defined(IPLUG_VST2)
#include "iplug/vst2/IPlugVST2.h"
namespace iplug { using Plugin = IPlugVST2; }
#elif defined(IPLUG_AAX)
#include "iplug/aax/IPlugAAX.h"
namespace iplug { using Plugin = IPlugAAX; }
#else
#include "iplug/IPlugHeadless.h"
namespace iplug { using Plugin = IPlugHeadless; }
#endif
