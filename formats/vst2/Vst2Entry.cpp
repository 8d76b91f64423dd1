// The two functions a VST 2.4 host looks up in the module. Each creates one
// instance and hands the host its effect record.
#include "core/TavrelT510.h"

#include <memory>

#define TAVREL_EXPORT extern "C" __attribute__((visibility("default")))

using iplug::vst2::HostCallback;

namespace {

vst_effect* CreateEffect(HostCallback hostCallback)
{
  try
  {
    iplug::InstanceInfo info;
    info.hostCallback = reinterpret_cast<void*>(hostCallback);
    std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(info));
    plugin->FillEmptyPresetSlots();
    vst_effect* effect = plugin->GetEffect();
    if (effect->num_programs < 1)
      effect->num_programs = 1;
    plugin.release();
    return effect;
  }
  catch (...)
  {
    // Nothing may leave the module; without a record the host reports the
    // failure itself.
    return nullptr;
  }
}

} // namespace

TAVREL_EXPORT vst_effect* VSTPluginMain(HostCallback hostCallback) { return CreateEffect(hostCallback); }

// The older hosts' name for the same entry. C++ reserves the name main for
// the program's own entry, so it is given to this function at assembly level.
TAVREL_EXPORT vst_effect* LegacyMain(HostCallback hostCallback) __asm__("main");
vst_effect* LegacyMain(HostCallback hostCallback) { return CreateEffect(hostCallback); }
