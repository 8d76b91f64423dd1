#include "formats/vst3/CreateVst3Instance.h"

#include "core/TavrelT510.h"

namespace tavrel::vst3 {

v3_funknown** CreateVst3Instance(void*)
{
  try
  {
    return CreatePluginInstance(iplug::InstanceInfo{})->AudioProcessorInterface();
  }
  catch (...)
  {
    // Nothing may leave the module; the factory tells the host that no
    // instance was made.
    return nullptr;
  }
}

} // namespace tavrel::vst3
