#include "FuzzEnvironment.h"
#include "core/TavrelT510.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Any text as a message posted by the page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(iplug::InstanceInfo{}));
  plugin->DispatchPageMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
