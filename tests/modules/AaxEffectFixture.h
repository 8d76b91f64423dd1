#pragma once
#include "AaxModule.h"
#include "core/PluginConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tavrel::test {

// Audio for one render call: host-owned float buffers, outputs filled with
// a value the plug-in never writes, so untouched outputs show.
struct RenderBlock
{
  static constexpr float kUntouched = 7.0f;

  RenderBlock(int channels, int frames)
    : in(size_t(channels), std::vector<float>(size_t(frames)))
    , out(size_t(channels), std::vector<float>(size_t(frames), kUntouched))
    , length(frames)
  {
    for (int c = 0; c < channels; ++c)
    {
      for (int i = 0; i < frames; ++i)
        in[size_t(c)][size_t(i)] = float(0.5 * std::sin(0.05 * i + c));
      inPtrs.push_back(in[size_t(c)].data());
      outPtrs.push_back(out[size_t(c)].data());
    }
    context.audioIn = inPtrs.data();
    context.audioOut = outPtrs.data();
    context.bufferLength = &length;
  }

  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  std::vector<float*> inPtrs;
  std::vector<float*> outPtrs;
  int32_t length;
  aaxlite::RenderContext context;
};

// A size request, then a get into a record of that size.
inline std::vector<uint8_t> SavedChunk(aaxlite::IEffectParameters& plugin)
{
  uint32_t size = 0;
  EXPECT_EQ(plugin.GetChunkSize(kPluginCode, &size), aaxlite::AAX_SUCCESS);
  ChunkRecord record{int(size)};
  EXPECT_EQ(plugin.GetChunk(kPluginCode, &record.Get()), aaxlite::AAX_SUCCESS);
  return record.Data();
}

// One registered and initialised effect instance of the loaded module.
class AaxEffectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_EQ(module.Register(collection), aaxlite::AAX_SUCCESS);
    ASSERT_EQ(collection.effects.size(), 1u);
    effect = collection.effects[0].second;
  }

  // Creates the instance once the test has set the host's conditions.
  void Create()
  {
    plugin.reset(effect->EffectFactory()());
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->Initialize(&controller), aaxlite::AAX_SUCCESS);
  }

  double Normalized(const char* paramId) const
  {
    double value = -1.0;
    EXPECT_EQ(plugin->GetParameterNormalizedValue(paramId, &value), aaxlite::AAX_SUCCESS);
    return value;
  }

  int32_t Changes() const
  {
    int32_t count = -1;
    plugin->GetNumberOfChanges(&count);
    return count;
  }

  std::vector<uint8_t> GetState() const { return SavedChunk(*plugin); }

  void Render(RenderBlock& block)
  {
    block.context.transport = &transport;
    block.context.effect = plugin.get();
    aaxlite::RenderContext* contexts[] = {&block.context};
    effect->components.at(0)->render(contexts, contexts + 1);
  }

  AaxModule module;
  RecordingCollection collection;
  const RecordingEffect* effect = nullptr;
  TestController controller;
  TestTransport transport;
  std::unique_ptr<aaxlite::IEffectParameters> plugin;
};

} // namespace tavrel::test
