#include "FuzzEnvironment.h"
#include "core/TavrelT510.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Any bytes as a user preset file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = tavrel::fuzz::PrivateDataFolder() + "/input.fxp";
  static std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(iplug::InstanceInfo{}));
  if (FILE* f = std::fopen(path.c_str(), "wb"))
  {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  plugin->ReadProgramFile(path);
  return 0;
}
