// Speed of the audio path: ProcessBlock per channel count, sample rate,
// oversampling choice and block size (512 and 32 frames).
//
// Every iteration takes the next 512 frames of programme material and times
// three things back to back on the thread's CPU clock, so that all of them
// see the same machine load:
//   - ProcessBlock on those frames, block after block (one block of 512, or
//     16 of 32: the clock's own cost is the same share at every size);
//   - a plain copy of the same buffers, inputs to outputs;
//   - the floor: only the compressor's transcendental work, two log and two
//     exp per oversampled sample.
// Counters: realtime = seconds of audio per CPU second; ns_sample = CPU
// nanoseconds per sample and channel; x_copy and x_floor = ProcessBlock's
// time over the copy's and over the floor's. The Time column is
// ProcessBlock's CPU time alone.
//
// --iterations=N runs every benchmark for exactly N iterations (N x 512
// frames) instead of a minimum time, which gives instruction counters
// (callgrind) a fixed amount of work.
#include "core/TavrelT510.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kBlockSizes[] = {512, 32};
constexpr int kFramesPerIteration = 512;
// Programme material for this many frames, taken 512 frames at a time.
constexpr int kSourceFrames = 32768;
// A single copy is too short for the clock; it is timed this many times over.
constexpr int kCopyRepeats = 256;
constexpr int kRates[] = {44100, 48000, 96000};
const char* const kOversamplingNames[] = {"Auto", "2x", "4x", "8x"};

double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Programme material: a few partials with a slow swell, loud enough for the
// compressor to work, different per channel.
std::vector<std::vector<double>> MakeSource(int channels, int rate)
{
  std::vector<std::vector<double>> source(static_cast<size_t>(channels), std::vector<double>(kSourceFrames));
  for (int c = 0; c < channels; ++c)
    for (size_t i = 0; i < source[size_t(c)].size(); ++i)
    {
      const double t = double(i) / rate;
      const double swell = 0.5 + 0.45 * std::sin(2.0 * std::numbers::pi * 1.5 * t + c);
      source[size_t(c)][i] = swell * (0.6 * std::sin(2.0 * std::numbers::pi * (110.0 + 20.0 * c) * t) +
                                      0.25 * std::sin(2.0 * std::numbers::pi * 1375.0 * t) +
                                      0.1 * std::sin(2.0 * std::numbers::pi * 7040.0 * t));
    }
  return source;
}

// The framework hands over a buffer for each of the widest configuration's
// two channels, connected or not.
struct Buffers
{
  explicit Buffers(int block)
    : block(block)
    , inputs(2, std::vector<double>(size_t(block)))
    , outputs(2, std::vector<double>(size_t(block)))
  {
    for (int c = 0; c < 2; ++c)
    {
      inputPointers[c] = inputs[size_t(c)].data();
      outputPointers[c] = outputs[size_t(c)].data();
    }
  }
  void Load(const std::vector<std::vector<double>>& source, int index)
  {
    for (size_t c = 0; c < source.size(); ++c)
      std::copy_n(source[c].data() + size_t(index) * size_t(block), block, inputs[c].data());
  }
  void Copy(int channels)
  {
    for (int c = 0; c < channels; ++c)
      std::copy_n(inputPointers[c], block, outputPointers[c]);
    benchmark::ClobberMemory();
  }
  int block;
  std::vector<std::vector<double>> inputs;
  std::vector<std::vector<double>> outputs;
  double* inputPointers[2] = {};
  double* outputPointers[2] = {};
};

// Two log and two exp per value, on levels like the compressor's.
double Floor(const std::vector<double>& values)
{
  double sum = 0.0;
  for (double v : values)
    sum += std::exp(std::log(v) * 0.5) + std::exp(std::log(v + 1.0) * 0.25);
  return sum;
}

std::unique_ptr<tavrel::TavrelT510> MakePlugin(int channels, int rate, int oversampling, int block)
{
  std::unique_ptr<tavrel::TavrelT510> plugin(tavrel::CreatePluginInstance(iplug::InstanceInfo{}));
  plugin->GetParam(tavrel::kParamThreshold)->Set(-20.0);
  plugin->GetParam(tavrel::kParamRatio)->Set(4.0);
  plugin->GetParam(tavrel::kParamOversampling)->Set(oversampling);
  plugin->OnParamReset(iplug::kReset);
  plugin->SetSampleRate(rate);
  plugin->SetBlockSize(block);
  plugin->SetChannelConnections(channels, channels);
  plugin->HandleReset();
  return plugin;
}

void BM_ProcessBlock(benchmark::State& state, int channels, int rate, int oversampling, int block)
{
  auto plugin = MakePlugin(channels, rate, oversampling, block);
  const auto source = MakeSource(channels, rate);
  constexpr int kSourceIterations = kSourceFrames / kFramesPerIteration;
  Buffers buffers(kFramesPerIteration);

  // As many floor values as the compressors see oversampled samples.
  std::vector<double> floorValues(size_t(kFramesPerIteration) * size_t(channels * plugin->oversampler.GetRate()));
  for (size_t i = 0; i < floorValues.size(); ++i)
    floorValues[i] = 0.01 + 0.5 * std::abs(std::sin(double(i) * 0.001));

  double processSeconds = 0.0;
  double copySeconds = 0.0;
  double floorSeconds = 0.0;
  int next = 0;
  for (auto _ : state)
  {
    buffers.Load(source, next);
    next = (next + 1) % kSourceIterations;

    const double t0 = ThreadCpuSeconds();
    for (int start = 0; start < kFramesPerIteration; start += block)
    {
      double* inputs[2] = {buffers.inputPointers[0] + start, buffers.inputPointers[1] + start};
      double* outputs[2] = {buffers.outputPointers[0] + start, buffers.outputPointers[1] + start};
      plugin->ProcessBlock(inputs, outputs, block);
    }
    benchmark::ClobberMemory();
    const double t1 = ThreadCpuSeconds();
    for (int r = 0; r < kCopyRepeats; ++r)
      buffers.Copy(channels);
    const double t2 = ThreadCpuSeconds();
    benchmark::DoNotOptimize(Floor(floorValues));
    const double t3 = ThreadCpuSeconds();

    state.SetIterationTime(t1 - t0);
    processSeconds += t1 - t0;
    copySeconds += (t2 - t1) / kCopyRepeats;
    floorSeconds += t3 - t2;
  }
  state.counters["factor"] = plugin->oversampler.GetRate();
  const double samples = double(kFramesPerIteration) * double(state.iterations());
  state.counters["realtime"] = samples / rate / processSeconds;
  state.counters["ns_sample"] = processSeconds * 1e9 / (samples * channels);
  state.counters["x_copy"] = processSeconds / copySeconds;
  state.counters["x_floor"] = processSeconds / floorSeconds;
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

// Takes --iterations=N out of the arguments; 0 when it is not there.
int TakeIterationCount(int& argc, char** argv)
{
  const std::string prefix = "--iterations=";
  int iterations = 0;
  int kept = 0;
  for (int i = 0; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (i > 0 && arg.rfind(prefix, 0) == 0)
      iterations = std::atoi(arg.c_str() + prefix.size());
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return iterations;
}

} // namespace

int main(int argc, char** argv)
{
  TemporarySettingsFolder settingsFolder;
  const int fixedIterations = TakeIterationCount(argc, argv);

  for (int channels : {2, 1})
    for (int rate : kRates)
      for (int oversampling = 0; oversampling < 4; ++oversampling)
        for (int block : kBlockSizes)
        {
          const std::string name = std::string("ProcessBlock/") + (channels == 2 ? "stereo" : "mono") + "/" +
                                   std::to_string(rate) + "/" + kOversamplingNames[oversampling] + "/" +
                                   std::to_string(block);
          auto* bench = benchmark::RegisterBenchmark(name.c_str(), BM_ProcessBlock, channels, rate, oversampling, block);
          bench->UseManualTime();
          if (fixedIterations > 0)
            bench->Iterations(fixedIterations);
        }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
