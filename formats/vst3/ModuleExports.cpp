// The three functions a Linux VST3 host looks up in the module.
#include "formats/vst3/Vst3Factory.h"

#define TAVREL_EXPORT extern "C" __attribute__((visibility("default")))

TAVREL_EXPORT bool ModuleEntry(void*) { return true; }

TAVREL_EXPORT bool ModuleExit() { return true; }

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
