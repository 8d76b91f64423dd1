#include "FuzzEnvironment.h"
#include "FuzzLoadCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Any bytes as a user preset file. A load answers true only when it applied
// a state, and false only when it changed no value and no preset slot.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using tavrel::fuzz::CountingPlugin;
  static const std::string path = tavrel::fuzz::PrivateDataFolder() + "/input.fxp";
  static std::unique_ptr<CountingPlugin> plugin(new CountingPlugin);
  if (FILE* f = std::fopen(path.c_str(), "wb"))
  {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const tavrel::fuzz::Snapshot before(*plugin);
  plugin->changes = 0;
  tavrel::fuzz::CheckLoad(plugin->ReadProgramFile(path), *plugin, before);
  return 0;
}
