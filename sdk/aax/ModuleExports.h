#pragma once
#include "sdk/aax/Description.h"
#include "sdk/aax/HostInterfaces.h"

// The entry points a plug-in module exports for its host, in the order a
// host uses them: start-up, registration, then unloading.
extern "C" {
aaxlite::AAX_Result ACFStartup(aaxlite::IHostServices* services);
aaxlite::AAX_Result ACFRegisterPlugin(aaxlite::ICollection* collection);
// The components a module registers beyond its plug-in, by index. All of
// this module's components come with its plug-in's description, so every
// index answers success with no component.
aaxlite::AAX_Result ACFRegisterComponent(uint32_t index, void** component);
// The class factory for a class (16-byte class and interface IDs). The
// module makes its objects through the factories its description names, so
// it has none to give.
aaxlite::AAX_Result ACFGetClassFactory(const uint8_t* classId, const uint8_t* interfaceId, void** factory);
aaxlite::AAX_Result ACFGetSDKVersion(uint32_t* version);
aaxlite::AAX_Result ACFCanUnloadNow();
aaxlite::AAX_Result ACFShutdown();
}

namespace aaxlite {

using StartupProc = decltype(&ACFStartup);
using RegisterPluginProc = decltype(&ACFRegisterPlugin);
using RegisterComponentProc = decltype(&ACFRegisterComponent);
using GetClassFactoryProc = decltype(&ACFGetClassFactory);
using GetSDKVersionProc = decltype(&ACFGetSDKVersion);
using CanUnloadNowProc = decltype(&ACFCanUnloadNow);
using ShutdownProc = decltype(&ACFShutdown);

// The version of this interface layer.
constexpr uint32_t kSDKVersion = 0x00010000;
// ACFCanUnloadNow's answer while objects of the module are alive.
constexpr AAX_Result kCannotUnload = 1;
// ACFGetClassFactory's answer for a class the module does not make.
constexpr AAX_Result kClassNotAvailable = -1;

} // namespace aaxlite
