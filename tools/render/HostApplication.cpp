/*
 * Builds the host-application interface handed to a plug-in, its table holding the shared unknown
 * calls, the host's name and a creation call that makes nothing.
 */
#include "HostApplication.h"

#include "HostUnknown.h"

namespace render {
namespace {

constexpr char kHostName[] = "render";

constexpr HostApplication::Vtable kVtable{
  HostUnknown<HostApplication>(),
  {
    [](void*, v3_str_128 name) -> v3_result {
      // Copies the terminating zero too: seven 16-bit characters for "render", within the 128
      // allowed.
      for (size_t i = 0; i < sizeof(kHostName); ++i)
        name[i] = static_cast<int16_t>(kHostName[i]);
      return V3_OK;
    },
    // This host makes no objects for the plug-in (messages, attribute lists).
    [](void*, v3_tuid, v3_tuid, void** obj) -> v3_result {
      *obj = nullptr;
      return V3_NOT_IMPLEMENTED;
    },
  }};

} // namespace

HostApplication::HostApplication() : vtable(&kVtable) {}

bool HostApplication::Implements(const v3_tuid iid)
{
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid);
}

} // namespace render
