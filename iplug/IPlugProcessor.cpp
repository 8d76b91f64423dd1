/*
 * Parses the channel I/O text into in-out pairs and keeps the widest input and output counts. A
 * processing setup sets the new rate and block size before the reset, so HandleReset sees them,
 * and puts the old pair back if the reset throws.
 */
#include "iplug/IPlugProcessor.h"

#include <algorithm>
#include <cstdlib>

namespace iplug {

int ParseChannelIO(const char* text, ChannelIOConfig* configs, int maxConfigs)
{
  int n = 0;
  const char* p = text;
  while (*p && n < maxConfigs)
  {
    char* end = nullptr;
    const long in = std::strtol(p, &end, 10);
    // Parsing stops at the first token that is not a number followed by a dash, so "1-1 x" gives
    // one pair.
    if (end == p || *end != '-')
      break;
    p = end + 1;
    const long out = std::strtol(p, &end, 10);
    if (end == p)
      break;
    configs[n++] = {int(in), int(out)};
    p = end;
    while (*p == ' ')
      ++p;
  }
  return n;
}

IPlugProcessor::IPlugProcessor(const Config& config)
  : mLatency(config.latency)
{
  ChannelIOConfig configs[8];
  // Only the first eight pairs count toward the maxima.
  const int n = ParseChannelIO(config.channelIOStr, configs, 8);
  for (int i = 0; i < n; ++i)
  {
    mMaxInChans = std::max(mMaxInChans, configs[i].nIn);
    mMaxOutChans = std::max(mMaxOutChans, configs[i].nOut);
  }
}

void IPlugProcessor::ApplyProcessingSetup(double sampleRate, int blockSize)
{
  const double previousRate = GetSampleRate();
  const int previousBlockSize = GetBlockSize();
  SetSampleRate(sampleRate);
  SetBlockSize(blockSize);
  try
  {
    HandleReset();
  }
  catch (...)
  {
    SetSampleRate(previousRate);
    SetBlockSize(previousBlockSize);
    throw;
  }
}

} // namespace iplug
