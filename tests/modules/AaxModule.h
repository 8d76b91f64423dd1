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
  aaxlite::AAX_Result CanUnloadNow() const;
  RecordingHostServices services;

private:
  void* mHandle = nullptr;
  aaxlite::RegisterPluginProc mRegister = nullptr;
  aaxlite::CanUnloadNowProc mCanUnloadNow = nullptr;
  aaxlite::ShutdownProc mShutdown = nullptr;
};

} // namespace tavrel::test
