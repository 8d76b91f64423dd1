// The factory every VST3 host looks up in the module; the platform's module
// entry and exit stand beside it (ModuleEntry_posix.cpp, ModuleEntry_win.cpp).
#include "formats/vst3/ModuleExport.h"
#include "formats/vst3/Vst3Factory.h"

TAVREL_EXPORT v3_plugin_factory** GetPluginFactory()
{
  try
  {
    return tavrel::vst3::AcquireFactory();
  }
  catch (...)
  {
    return nullptr;
  }
}
