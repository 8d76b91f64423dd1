#pragma once
#include <travesty/host.h>

#include <cstdint>

namespace render {

// The host context handed to the plug-in at initialisation (IHostApplication).
struct HostApplication
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_host_application application;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;

  HostApplication();
  static bool Implements(const v3_tuid iid);
  v3_funknown** Interface() { return reinterpret_cast<v3_funknown**>(this); }
};

} // namespace render
