/*
 * Serves the module's one VST3 factory, a reference-counted object behind a C function table.
 * AcquireFactory creates it or adds a reference to the live one. Release deletes it at zero and
 * clears the module-wide pointer; both work under FactoryMutex. The factory describes one class
 * and creates an instance by querying a new plug-in for the interface the host named.
 */
#include "formats/vst3/Vst3Factory.h"

#include "formats/vst3/CreateVst3Instance.h"
#include "formats/vst3/Vst3ClassInfo.h"

#include <cstring>
#include <mutex>

namespace tavrel::vst3 {

namespace {

using iplug::vst3::InterfaceFace;
using iplug::vst3::OwnerOf;

// One lock guards the module-wide pointer together with the reference
// count, so that a host never gets hold of a factory that is being
// destroyed.
std::mutex& FactoryMutex()
{
  static std::mutex mutex;
  return mutex;
}

class PluginFactory;
// The live factory, or null; read and written only while FactoryMutex is held.
PluginFactory* gFactory = nullptr;

class PluginFactory
{
public:
  PluginFactory();

  v3_plugin_factory** Interface() { return reinterpret_cast<v3_plugin_factory**>(&mFace); }
  // The caller must already hold FactoryMutex.
  uint32_t AddRefLocked() { return ++mRefCount; }

private:
  static PluginFactory* Self(void* self) { return OwnerOf<PluginFactory>(self); }

  static v3_result V3_API QueryInterface(void* self, const v3_tuid iid, void** obj)
  {
    if (!obj)
      return V3_INVALID_ARG;
    // Each factory interface version is served by the same object and table, so the same pointer
    // is returned with one more reference.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
        v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid))
    {
      AddRef(self);
      *obj = self;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }

  static uint32_t V3_API AddRef(void* self)
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    return Self(self)->AddRefLocked();
  }

  static uint32_t V3_API Release(void* self)
  {
    PluginFactory* factory = Self(self);
    std::lock_guard<std::mutex> lock(FactoryMutex());
    const uint32_t remaining = --factory->mRefCount;
    if (remaining == 0)
    {
      // Once this is cleared, the next AcquireFactory builds a fresh factory instead of reviving
      // this one.
      if (gFactory == factory)
        gFactory = nullptr;
      delete factory;
    }
    return remaining;
  }

  static v3_result V3_API GetFactoryInfo(void*, v3_factory_info* info)
  {
    if (!info)
      return V3_INVALID_ARG;
    *info = FactoryInfo();
    return V3_OK;
  }

  // With one class, 0 is the only index the class-info calls accept.
  static int32_t V3_API CountClasses(void*) { return 1; }

  static v3_result V3_API GetClassInfo(void*, int32_t index, v3_class_info* info)
  {
    if (index != 0 || !info)
      return V3_INVALID_ARG;
    *info = ClassInfo();
    return V3_OK;
  }

  static v3_result V3_API GetClassInfo2(void*, int32_t index, v3_class_info_2* info)
  {
    if (index != 0 || !info)
      return V3_INVALID_ARG;
    *info = ClassInfo2();
    return V3_OK;
  }

  static v3_result V3_API GetClassInfo3(void*, int32_t index, v3_class_info_3* info)
  {
    if (index != 0 || !info)
      return V3_INVALID_ARG;
    *info = ClassInfo3();
    return V3_OK;
  }

  // The host context is accepted and not kept.
  static v3_result V3_API SetHostContext(void*, v3_funknown**) { return V3_OK; }

  // A new instance, handed out through the interface the host asked for.
  static v3_result V3_API CreateInstance(void*, const v3_tuid classId, const v3_tuid iid, void** obj)
  {
    if (!obj)
      return V3_INVALID_ARG;
    *obj = nullptr;
    if (!v3_tuid_match(classId, ClassId()))
      return V3_NO_INTERFACE;
    v3_funknown** instance = CreateVst3Instance(nullptr);
    if (!instance)
      return V3_NO_INTERFACE;
    // Any reference the query hands out belongs to the host. unref then drops the one that
    // creation held, so after a failed query no reference to the instance remains.
    const v3_result result = (*instance)->query_interface(instance, iid, obj);
    (*instance)->unref(instance);
    return result;
  }

  static v3_plugin_factory_cpp MakeTable()
  {
    v3_plugin_factory_cpp t{};
    t.query_interface = QueryInterface;
    t.ref = AddRef;
    t.unref = Release;
    t.v1.get_factory_info = GetFactoryInfo;
    t.v1.num_classes = CountClasses;
    t.v1.get_class_info = GetClassInfo;
    t.v1.create_instance = CreateInstance;
    t.v2.get_class_info_2 = GetClassInfo2;
    t.v3.get_class_info_utf16 = GetClassInfo3;
    t.v3.set_host_context = SetHostContext;
    return t;
  }

  static const v3_plugin_factory_cpp kTable;

  InterfaceFace<PluginFactory> mFace;
  // Starts at 1: the reference handed out by the AcquireFactory call that created it.
  uint32_t mRefCount = 1;
};

// One table, shared by every factory object.
const v3_plugin_factory_cpp PluginFactory::kTable = PluginFactory::MakeTable();

PluginFactory::PluginFactory()
  : mFace{&kTable, this}
{
}

} // namespace

v3_plugin_factory** AcquireFactory()
{
  std::lock_guard<std::mutex> lock(FactoryMutex());
  if (gFactory)
    gFactory->AddRefLocked();
  else
    gFactory = new PluginFactory;
  // Read under the lock, so the pointer returned carries the reference just taken.
  return gFactory->Interface();
}

} // namespace tavrel::vst3
