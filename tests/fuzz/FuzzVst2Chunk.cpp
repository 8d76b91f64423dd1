#include "FuzzEnvironment.h"
#include "FuzzLoadCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Any bytes handed to a VST 2.4 set-chunk request (opcode 24), then a get
// (opcode 23); the first byte chooses the bank (0) or the program chunk.
// The set answers 1 only when it applied a state, and 0 only when it
// changed no value and no preset slot.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using tavrel::fuzz::CountingPlugin;
  tavrel::fuzz::PrivateDataFolder();
  static std::unique_ptr<CountingPlugin> plugin(new CountingPlugin);
  if (size == 0)
    return 0;
  vst_effect* effect = plugin->GetEffect();
  const int32_t index = data[0] & 1;
  const tavrel::fuzz::Snapshot before(*plugin);
  plugin->changes = 0;
  const intptr_t answer =
    effect->control(effect, VST_EFFECT_OPCODE_18, index, intptr_t(size - 1), const_cast<uint8_t*>(data + 1), 0.0f);
  tavrel::fuzz::CheckLoad(answer == 1, *plugin, before);
  void* out = nullptr;
  effect->control(effect, VST_EFFECT_OPCODE_17, index, 0, &out, 0.0f);
  return 0;
}
