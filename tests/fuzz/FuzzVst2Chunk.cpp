#include "FuzzEnvironment.h"
#include "core/TavrelT510.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Any bytes handed to a VST 2.4 set-chunk request (opcode 24, then a get,
// opcode 23); the first byte chooses the bank (0) or the program chunk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(iplug::InstanceInfo{}));
  if (size == 0)
    return 0;
  vst_effect* effect = plugin->GetEffect();
  const int32_t index = data[0] & 1;
  effect->control(effect, VST_EFFECT_OPCODE_18, index, intptr_t(size - 1), const_cast<uint8_t*>(data + 1), 0.0f);
  void* out = nullptr;
  effect->control(effect, VST_EFFECT_OPCODE_17, index, 0, &out, 0.0f);
  return 0;
}
