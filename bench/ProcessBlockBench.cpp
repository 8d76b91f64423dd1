// Speed of the audio path: ProcessBlock on 512-frame blocks per channel
// count, sample rate and oversampling choice, as a real-time factor and
// against two references measured in the same run: a plain copy of the same
// buffers, and the compressor's unavoidable transcendental work (two log and
// two exp per oversampled sample).
#include "core/TavrelT510.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr int kSourceBlocks = 64;
constexpr int kRates[] = {44100, 48000, 96000};
const char* const kOversamplingNames[] = {"Auto", "2x", "4x", "8x"};

// Seconds of CPU time of this thread; every figure set against another is
// timed with this clock.
double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Per-iteration CPU time of the reference loops, keyed by channel count and
// by oversampled samples per block; filled before the ProcessBlock runs.
std::map<int, double> copySeconds;
std::map<int, double> floorSeconds;

// Programme material: a few partials with a slow swell, loud enough for the
// compressor to work, different per channel.
std::vector<std::vector<double>> MakeSource(int channels, int rate)
{
  std::vector<std::vector<double>> source(size_t(channels), std::vector<double>(size_t(kBlock) * kSourceBlocks));
  for (int c = 0; c < channels; ++c)
    for (size_t i = 0; i < source[size_t(c)].size(); ++i)
    {
      const double t = double(i) / rate;
      const double swell = 0.5 + 0.45 * std::sin(2.0 * std::numbers::pi * 1.5 * t + c);
      source[size_t(c)][i] = swell * (0.6 * std::sin(2.0 * std::numbers::pi * (110.0 + 20.0 * c) * t) + 0.25 * std::sin(2.0 * std::numbers::pi * 1375.0 * t) +
                                      0.1 * std::sin(2.0 * std::numbers::pi * 7040.0 * t));
    }
  return source;
}

// The framework hands over a buffer for each of the widest configuration's
// two channels, connected or not.
struct Buffers
{
  Buffers()
    : inputs(2, std::vector<double>(kBlock))
    , outputs(2, std::vector<double>(kBlock))
  {
    for (int c = 0; c < 2; ++c)
    {
      inputPointers[c] = inputs[size_t(c)].data();
      outputPointers[c] = outputs[size_t(c)].data();
    }
  }
  void Load(const std::vector<std::vector<double>>& source, int block)
  {
    for (size_t c = 0; c < source.size(); ++c)
      std::copy_n(source[c].data() + size_t(block) * kBlock, kBlock, inputs[c].data());
  }
  std::vector<std::vector<double>> inputs;
  std::vector<std::vector<double>> outputs;
  double* inputPointers[2] = {};
  double* outputPointers[2] = {};
};

// What every ProcessBlock iteration does besides processing: load the next
// block of the source into the working buffers, then copy them to the
// outputs.
void BM_Copy(benchmark::State& state)
{
  const int channels = int(state.range(0));
  const auto source = MakeSource(channels, 48000);
  Buffers buffers;
  int block = 0;
  const double start = ThreadCpuSeconds();
  for (auto _ : state)
  {
    buffers.Load(source, block);
    block = (block + 1) % kSourceBlocks;
    for (int c = 0; c < channels; ++c)
      std::copy_n(buffers.inputPointers[c], kBlock, buffers.outputPointers[c]);
    benchmark::DoNotOptimize(buffers.outputPointers[0][kBlock - 1]);
    benchmark::ClobberMemory();
  }
  copySeconds[channels] = (ThreadCpuSeconds() - start) / double(state.iterations());
}

// The compressor's per-sample transcendental work alone.
void BM_Floor(benchmark::State& state)
{
  const int samples = int(state.range(0));
  std::vector<double> values(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i)
    values[size_t(i)] = 0.01 + 0.5 * std::abs(std::sin(i * 0.001));
  const double start = ThreadCpuSeconds();
  for (auto _ : state)
  {
    double sum = 0.0;
    for (double v : values)
      sum += std::exp(std::log(v) * 0.5) + std::exp(std::log(v + 1.0) * 0.25);
    benchmark::DoNotOptimize(sum);
  }
  floorSeconds[samples] = (ThreadCpuSeconds() - start) / double(state.iterations());
}

// The oversampled samples per block that the reset chose.
int OversampledSamples(const tavrel::TavrelT510& plugin, int channels)
{
  return kBlock * channels * plugin.oversampler.GetRate();
}

std::unique_ptr<tavrel::TavrelT510> MakePlugin(int channels, int rate, int oversampling)
{
  std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(iplug::InstanceInfo{}));
  plugin->GetParam(tavrel::kParamThreshold)->Set(-20.0);
  plugin->GetParam(tavrel::kParamRatio)->Set(4.0);
  plugin->GetParam(tavrel::kParamOversampling)->Set(oversampling);
  plugin->OnParamReset(iplug::kReset);
  plugin->SetSampleRate(rate);
  plugin->SetBlockSize(kBlock);
  plugin->SetChannelConnections(channels, channels);
  plugin->HandleReset();
  return plugin;
}

void BM_ProcessBlock(benchmark::State& state, int channels, int rate, int oversampling)
{
  auto plugin = MakePlugin(channels, rate, oversampling);
  const auto source = MakeSource(channels, rate);
  Buffers buffers;
  int block = 0;
  const double start = ThreadCpuSeconds();
  for (auto _ : state)
  {
    buffers.Load(source, block);
    block = (block + 1) % kSourceBlocks;
    plugin->ProcessBlock(buffers.inputPointers, buffers.outputPointers, kBlock);
    benchmark::ClobberMemory();
  }
  const double seconds = (ThreadCpuSeconds() - start) / double(state.iterations());
  state.counters["factor"] = plugin->oversampler.GetRate();
  state.counters["realtime"] = double(kBlock) / rate / seconds;
  // The references are missing when a filter left them out of the run.
  if (const auto copy = copySeconds.find(channels); copy != copySeconds.end())
    state.counters["x_copy"] = seconds / copy->second;
  if (const auto floor = floorSeconds.find(OversampledSamples(*plugin, channels)); floor != floorSeconds.end())
    state.counters["x_floor"] = seconds / floor->second;
}

// The process-wide settings folder goes to a fresh temporary directory, so
// creating instances never touches the user's own.
class TemporarySettingsFolder
{
public:
  TemporarySettingsFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    mDir = mkdtemp(pattern.data());
    setenv("XDG_DATA_HOME", mDir.c_str(), 1);
  }
  ~TemporarySettingsFolder() { std::filesystem::remove_all(mDir); }

private:
  std::string mDir;
};

} // namespace

int main(int argc, char** argv)
{
  TemporarySettingsFolder settingsFolder;

  // The references run first so that every ProcessBlock run can be set
  // against them.
  benchmark::RegisterBenchmark("Copy", BM_Copy)->Arg(1)->Arg(2);
  std::set<int> floorSizes;
  for (int channels : {1, 2})
    for (int rate : kRates)
      for (int oversampling = 0; oversampling < 4; ++oversampling)
      {
        const int samples = OversampledSamples(*MakePlugin(channels, rate, oversampling), channels);
        if (floorSizes.insert(samples).second)
          benchmark::RegisterBenchmark("Floor", BM_Floor)->Arg(samples);
      }
  for (int channels : {2, 1})
    for (int rate : kRates)
      for (int oversampling = 0; oversampling < 4; ++oversampling)
      {
        const std::string name = std::string("ProcessBlock/") + (channels == 2 ? "stereo" : "mono") + "/" + std::to_string(rate) +
                                 "/" + kOversamplingNames[oversampling];
        benchmark::RegisterBenchmark(name.c_str(), BM_ProcessBlock, channels, rate, oversampling);
      }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
