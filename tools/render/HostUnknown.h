#pragma once
#include <travesty/base.h>

namespace render {

// The three calls every interface starts with, for objects that the host owns
// and hands to a plug-in. Such an object keeps its vtable pointer as its first
// member, so a pointer to the object is the interface pointer, and it has a
// `refCount` and a static `Implements(iid)`. The host keeps the object alive for
// as long as the plug-in may use it, so the count is kept for the plug-in's
// sake and never frees anything.
template <typename Object>
constexpr v3_funknown HostUnknown()
{
  return {
    [](void* self, const v3_tuid iid, void** obj) -> v3_result {
      if (!Object::Implements(iid))
      {
        *obj = nullptr;
        return V3_NO_INTERFACE;
      }
      ++static_cast<Object*>(self)->refCount;
      *obj = self;
      return V3_OK;
    },
    [](void* self) -> uint32_t { return ++static_cast<Object*>(self)->refCount; },
    [](void* self) -> uint32_t { return --static_cast<Object*>(self)->refCount; },
  };
}

} // namespace render
