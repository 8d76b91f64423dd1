// Every thread that reaches an instance, running at once: the audio thread
// with the host's automation and its own parameter changes, the page's
// edits and requests, a host restoring states and automating, and the idle
// tick. Its worth is in the
// build with ThreadSanitizer, which reports any field that two of them touch
// without an atomic.
#include "core/TavrelT510.h"
#include "iplug/editor/Base64.h"
#include "ui/PageTags.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::test {
namespace {

constexpr int kBlockSize = 256;
constexpr int kBlocks = 400;

std::string ParameterEdit(int paramIdx, double normalized)
{
  return nlohmann::json{{"msg", "SPVFUI"}, {"paramIdx", paramIdx}, {"value", normalized}}.dump();
}

std::string PageRequest(int msgTag, const std::string& text)
{
  return nlohmann::json{{"msg", "SAMFUI"},
                        {"msgTag", msgTag},
                        {"ctrlTag", -1},
                        {"data", iplug::Base64Encode(text.data(), text.size())}}
    .dump();
}

// What a VST 2.4 or AAX host's parameter call does: store, queue for the
// page, handle on the host's thread.
void HostAutomates(TavrelT510& plugin, int paramIdx, double normalized)
{
  plugin.GetParam(paramIdx)->SetNormalized(normalized);
  plugin.EnqueueParamValueForPage(paramIdx);
  plugin.HandleParameterChange(paramIdx, iplug::kHost, -1);
}

TEST(Concurrency, AudioPageHostAndIdleThreadsShareAnInstance)
{
  std::unique_ptr<TavrelT510> plugin(CreatePluginInstance(iplug::InstanceInfo{}));
  plugin->OnParamReset(iplug::kReset);
  plugin->SetSampleRate(48000.0);
  plugin->SetBlockSize(kBlockSize);
  plugin->SetChannelConnections(2, 2);
  plugin->HandleReset();
  plugin->GetParam(kParamAutoGain)->Set(1.0);
  plugin->GetParam(kParamAutoGR)->Set(1.0);
  plugin->OnParamReset(iplug::kReset);

  iplug::ByteChunk savedState;
  ASSERT_TRUE(plugin->WriteStateChunk(savedState));

  std::atomic<bool> audioDone{false};
  std::latch started{4};

  std::thread audio([&] {
    std::vector<double> buffers[4];
    for (auto& b : buffers)
      b.resize(kBlockSize);
    double* inputs[2] = {buffers[0].data(), buffers[1].data()};
    double* outputs[2] = {buffers[2].data(), buffers[3].data()};
    plugin->SetTransportIsRunning(true);
    started.arrive_and_wait();
    for (int block = 0; block < kBlocks; ++block)
    {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlockSize; ++i)
          inputs[c][i] = 0.8 * std::sin(0.01 * (c + 1) * double(block * kBlockSize + i));
      if (block == kBlocks / 2)
        plugin->SetTransportIsRunning(false);
      if (block == kBlocks / 2 + 20)
        plugin->SetTransportIsRunning(true);
      HostAutomates(*plugin, block % kParamCount, double(block % 9) / 8.0);
      plugin->ProcessBlock(inputs, outputs, kBlockSize);
    }
    audioDone = true;
  });

  std::thread page([&] {
    started.arrive_and_wait();
    for (int round = 0; !audioDone; ++round)
    {
      for (int idx = 0; idx < kParamCount; ++idx)
        plugin->DispatchPageMessage(ParameterEdit(idx, double((round + idx) % 5) / 4.0));
      plugin->DispatchPageMessage(ParameterEdit(kParamAutoGain, 1.0));
      plugin->DispatchPageMessage(ParameterEdit(kParamAutoGR, 1.0));
      plugin->DispatchPageMessage(PageRequest(kMsgTagLoadFactoryPreset, "Empty"));
      plugin->DispatchPageMessage(PageRequest(kMsgTagUiMode, R"({"dark":")" + std::to_string(round % 2) + "\"}"));
    }
  });

  std::thread host([&] {
    started.arrive_and_wait();
    for (int round = 0; !audioDone; ++round)
    {
      plugin->ReadStateChunk(savedState, 0);
      for (int idx = 0; idx < kParamCount; ++idx)
        HostAutomates(*plugin, idx, double((round + 2 * idx) % 7) / 6.0);
    }
  });

  std::thread idle([&] {
    started.arrive_and_wait();
    while (!audioDone)
      plugin->GetIdleTimer().Tick();
  });

  for (std::thread* t : {&audio, &page, &host, &idle})
    t->join();
}

} // namespace
} // namespace tavrel::test
