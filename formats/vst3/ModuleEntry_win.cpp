// The module entry and exit a Windows VST3 host calls around everything else.
#include "formats/vst3/ModuleExport.h"

TAVREL_EXPORT bool InitDll() { return true; }

TAVREL_EXPORT bool ExitDll() { return true; }
