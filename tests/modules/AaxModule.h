/*
 * Wraps the built plug-in library as a host sees it, through its exported entry points only.
 * Construction loads and starts it with `services`, which records the module's assertions and
 * traces; destruction shuts it down and unloads it. Copying is deleted because two copies would
 * shut down and close one handle twice.
 */
#pragma once
#include "AaxTestHost.h"
#include "sdk/aax/ModuleExports.h"

namespace tavrel::test {

// The built module, loaded through its exports only.
class AaxModule
{
public:
  AaxModule();
  ~AaxModule();
  AaxModule(const AaxModule&) = delete;
  AaxModule& operator=(const AaxModule&) = delete;

  aaxlite::AAX_Result Register(RecordingCollection& collection) const;
  aaxlite::AAX_Result RegisterComponent(uint32_t index, void** component) const;
  aaxlite::AAX_Result GetClassFactory(const uint8_t* classId, const uint8_t* interfaceId, void** factory) const;
  aaxlite::AAX_Result CanUnloadNow() const;
  // Passed to ACFStartup, so it collects what the module reports for the module's whole lifetime.
  RecordingHostServices services;

private:
  void* mHandle = nullptr;
  aaxlite::RegisterPluginProc mRegister = nullptr;
  aaxlite::RegisterComponentProc mRegisterComponent = nullptr;
  aaxlite::GetClassFactoryProc mGetClassFactory = nullptr;
  aaxlite::CanUnloadNowProc mCanUnloadNow = nullptr;
  aaxlite::ShutdownProc mShutdown = nullptr;
};

} // namespace tavrel::test
