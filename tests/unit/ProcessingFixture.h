#pragma once
#include "RecordingPlugin.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tavrel::test {

// Stereo (or mono) buffers of one block, handed to ProcessBlock the way the
// framework does: two input and two output pointers, connected or not.
struct Block
{
  explicit Block(int nFrames) : in(2, std::vector<double>(size_t(nFrames))), out(2, std::vector<double>(size_t(nFrames))) {}

  double** Inputs()
  {
    inPtrs[0] = in[0].data();
    inPtrs[1] = in[1].data();
    return inPtrs;
  }
  double** Outputs()
  {
    outPtrs[0] = out[0].data();
    outPtrs[1] = out[1].data();
    return outPtrs;
  }
  int Frames() const { return int(in[0].size()); }

  std::vector<std::vector<double>> in, out;
  double* inPtrs[2] = {};
  double* outPtrs[2] = {};
};

// A plug-in the way a host sets it up: seeded tolerances (so two instances
// made with the same seed are identical), the handler run for every
// parameter, rate and block size set, channels connected and a reset.
inline std::unique_ptr<RecordingPlugin> MakeProcessingPlugin(double rate, int blockSize, int nIn = 2, int nOut = 2,
                                                             unsigned seed = 7)
{
  std::srand(seed);
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->OnParamReset(iplug::kReset);
  plugin->SetSampleRate(rate);
  plugin->SetBlockSize(blockSize);
  plugin->SetChannelConnections(nIn, nOut);
  plugin->HandleReset();
  return plugin;
}

// A decaying burst every `period` frames, like a drum hit, different per channel.
inline void FillDrums(Block& block, double rate, long startFrame, double level = 0.9)
{
  for (int c = 0; c < 2; ++c)
  {
    for (int i = 0; i < block.Frames(); ++i)
    {
      const long n = startFrame + i;
      const double t = double(n % long(rate / 2)) / rate;
      const double f = c == 0 ? 60.0 : 180.0;
      block.in[size_t(c)][size_t(i)] = level * std::exp(-t * 18.0) * std::sin(2.0 * M_PI * f * t) +
                                       0.05 * std::sin(2.0 * M_PI * 3000.0 * double(n) / rate);
    }
  }
}

} // namespace tavrel::test
