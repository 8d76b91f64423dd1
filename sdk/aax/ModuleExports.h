#pragma once
#include "sdk/aax/Description.h"
#include "sdk/aax/HostInterfaces.h"

// The entry points a plug-in module exports for its host, in the order a
// host uses them: start-up, registration, then unloading.
extern "C" {
aaxlite::AAX_Result ACFStartup(aaxlite::IHostServices* services);
aaxlite::AAX_Result ACFRegisterPlugin(aaxlite::ICollection* collection);
aaxlite::AAX_Result ACFGetSDKVersion(uint32_t* version);
aaxlite::AAX_Result ACFCanUnloadNow();
aaxlite::AAX_Result ACFShutdown();
}

namespace aaxlite {

using StartupProc = decltype(&ACFStartup);
using RegisterPluginProc = decltype(&ACFRegisterPlugin);
using GetSDKVersionProc = decltype(&ACFGetSDKVersion);
using CanUnloadNowProc = decltype(&ACFCanUnloadNow);
using ShutdownProc = decltype(&ACFShutdown);

// The version of this interface layer.
constexpr uint32_t kSDKVersion = 0x00010000;
// ACFCanUnloadNow's answer while objects of the module are alive.
constexpr AAX_Result kCannotUnload = 1;

} // namespace aaxlite
