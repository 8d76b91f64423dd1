/*
 * Loads the built AAX module by path with dlopen and resolves its ACF exports once, in the
 * constructor. A missing export ends construction with a runtime_error that names it. ACFStartup
 * receives the services object only after every other export has resolved. The destructor calls
 * ACFShutdown and then unloads the library. The remaining methods forward straight to the stored
 * function pointers.
 */
#include "AaxModule.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace tavrel::test {

using namespace aaxlite;

namespace {

// Resolves one export by name and casts it to the expected function type, throwing if it is
// absent.
template <typename Proc>
Proc Resolve(void* handle, const char* name)
{
  void* symbol = dlsym(handle, name);
  if (!symbol)
    throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<Proc>(symbol);
}

} // namespace

AaxModule::AaxModule()
  : mHandle(dlopen(TAVREL_AAX_MODULE, RTLD_NOW | RTLD_LOCAL))
{
  if (!mHandle)
    throw std::runtime_error(dlerror());
  mRegister = Resolve<RegisterPluginProc>(mHandle, "ACFRegisterPlugin");
  mRegisterComponent = Resolve<RegisterComponentProc>(mHandle, "ACFRegisterComponent");
  mGetClassFactory = Resolve<GetClassFactoryProc>(mHandle, "ACFGetClassFactory");
  mCanUnloadNow = Resolve<CanUnloadNowProc>(mHandle, "ACFCanUnloadNow");
  mShutdown = Resolve<ShutdownProc>(mHandle, "ACFShutdown");
  // Startup runs last, so it is reached only when the whole set of exports is present.
  Resolve<StartupProc>(mHandle, "ACFStartup")(&services);
}

AaxModule::~AaxModule()
{
  // Shutdown has to run before dlclose, since the function lives in the library being unloaded.
  mShutdown();
  dlclose(mHandle);
}

AAX_Result AaxModule::Register(RecordingCollection& collection) const { return mRegister(&collection); }

AAX_Result AaxModule::RegisterComponent(uint32_t index, void** component) const
{
  return mRegisterComponent(index, component);
}

AAX_Result AaxModule::GetClassFactory(const uint8_t* classId, const uint8_t* interfaceId, void** factory) const
{
  return mGetClassFactory(classId, interfaceId, factory);
}

AAX_Result AaxModule::CanUnloadNow() const { return mCanUnloadNow(); }

} // namespace tavrel::test
