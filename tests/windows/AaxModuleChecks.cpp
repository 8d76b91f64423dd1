// The Windows AAX module: loads, and exports the entries an AAX host calls.
#include "Checks.h"
#include "Win32Module.h"

namespace tavrel::wintest {

void CheckAaxModule(CheckLog& log, const std::wstring& modulePath)
{
  log.BeginGroup("AAX module");
  Win32Module module(modulePath);
  if (!log.Expect(module.IsLoaded(), "LoadLibraryW loads the module"))
    return;
  for (const char* name : {"ACFStartup", "ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                           "ACFGetSDKVersion", "ACFCanUnloadNow", "ACFShutdown"})
    log.Expect(module.Find<void (*)()>(name) != nullptr, std::string("exports ") + name);
}

} // namespace tavrel::wintest
