// The module entry and exit a Linux VST3 host calls around everything else.
#include "formats/vst3/ModuleExport.h"

TAVREL_EXPORT bool ModuleEntry(void*) { return true; }

TAVREL_EXPORT bool ModuleExit() { return true; }
