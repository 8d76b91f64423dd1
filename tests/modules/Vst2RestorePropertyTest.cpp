// Get, set into a new instance, get: over random sessions of host
// automation, page edits and the audio path's own changes, the VST 2.4
// program and bank chunks come back byte for byte, the new instance's
// processing follows them as the old one's did, and it sounds the same
// every time.
#include "RandomSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel::test {
namespace {

// One instance of the plug-in on the VST 2.4 adapter, made as the module's
// entry makes it and driven through its effect record.
class Vst2Session : public SessionInstance
{
public:
  explicit Vst2Session(unsigned seed)
  {
    std::srand(seed);
    iplug::InstanceInfo info;
    info.hostCallback = reinterpret_cast<void*>(&HostCallback);
    plugin = CreatePluginInstance(info);
    plugin->FillEmptyPresetSlots();
    mEffect = plugin->GetEffect();
    mEffect->host_internal = this;
    Dispatch(iplug::vst2::kEffOpen);
    Dispatch(iplug::vst2::kEffSetSampleRate, 0, 0, nullptr, float(kSessionRate));
    Dispatch(iplug::vst2::kEffSetBlockSize, 0, kSessionBlock);
    Dispatch(iplug::vst2::kEffMainsChanged, 0, 1);
  }

  ~Vst2Session() { Dispatch(iplug::vst2::kEffClose); }

  void SetFromHost(int paramIdx, double normalized) override
  {
    mEffect->set_parameter(mEffect, uint32_t(paramIdx), float(normalized));
  }

  std::vector<std::vector<float>> Process(bool playing) override
  {
    mTimeInfo.flags = playing ? iplug::vst2::kTimeTransportPlaying : 0;
    std::vector<std::vector<float>> input = SessionAudio(mBlocks++);
    std::vector<std::vector<float>> output(2, std::vector<float>(kSessionBlock));
    const float* in[2] = {input[0].data(), input[1].data()};
    float* out[2] = {output[0].data(), output[1].data()};
    mEffect->process_float(mEffect, in, out, kSessionBlock);
    return output;
  }

  std::vector<uint8_t> GetChunk(int32_t index)
  {
    void* data = nullptr;
    const intptr_t size = Dispatch(iplug::vst2::kEffGetChunk, index, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return size > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
  }

  intptr_t SetChunk(int32_t index, std::vector<uint8_t> bytes)
  {
    return Dispatch(iplug::vst2::kEffSetChunk, index, intptr_t(bytes.size()), bytes.data());
  }

private:
  intptr_t Dispatch(VST_EFFECT_OPCODE opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f)
  {
    return mEffect->control(mEffect, opcode, index, value, ptr, opt);
  }

  static intptr_t HostCallback(vst_effect* effect, int32_t opcode, int32_t, intptr_t, void*, float)
  {
    auto* session = static_cast<Vst2Session*>(effect->host_internal);
    if (session && opcode == iplug::vst2::kHostGetTime)
      return reinterpret_cast<intptr_t>(&session->mTimeInfo);
    return 0;
  }

  vst_effect* mEffect = nullptr;
  iplug::vst2::TimeInfo mTimeInfo{};
  int mBlocks = 0;
};

// Index 0 asks for the bank chunk, any other for the program chunk.
TEST(Vst2RestoreProperty, GetSetGetGivesTheSameChunksAndTheSameAudio)
{
  for (int32_t index : {1, 0})
  {
    SCOPED_TRACE(index == 0 ? "bank" : "program");
    ExpectExactRestoresOverRandomSessions<Vst2Session>(
      [index](Vst2Session& session) { return session.GetChunk(index); },
      [index](Vst2Session& session, const std::vector<uint8_t>& bytes) { return session.SetChunk(index, bytes) == 1; });
  }
}

} // namespace
} // namespace tavrel::test
