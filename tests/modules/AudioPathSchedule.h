#pragma once
#include "core/Parameters.h"

#include <cmath>

namespace tavrel::test {

// A run of blocks through a format adapter, with host parameter changes
// between them that take the audio path through its branches: the coupled
// trims and make-up gain, both automatic controls (which make the plug-in
// inform the host from the audio thread), every oversampling factor (each a
// reset inside the next block), the analog and hiss switches, the plug-in's
// bypass, and at the end a stop of the transport.
struct ScheduledChange
{
  int paramIdx;
  double normalized;
};

inline constexpr ScheduledChange kScheduledChanges[] = {
  {kParamMakeupGain, 1.0}, {kParamLinkIO, 1.0},       {kParamAutoGain, 1.0},       {kParamAutoGR, 1.0},
  {kParamThreshold, 0.5},  {kParamOversampling, 1.0}, {kParamRatio, 5.0 / 19.0},   {kParamOversampling, 1.0 / 3.0},
  {kParamAnalog, 0.0},     {kParamDryWet, 0.4},       {kParamOversampling, 0.0},   {kParamHiss, 0.0},
  {kParamBypass, 1.0},     {kParamBypass, 0.0},
};

inline constexpr int kScheduleBlocks = 300;
inline constexpr int kScheduleChangeEvery = 20;
inline constexpr int kScheduleTransportStop = 285;
inline constexpr int kScheduleBlockSize = 256;
inline constexpr double kScheduleSampleRate = 48000.0;

// The change that comes before `block`, or null.
inline const ScheduledChange* ChangeBefore(int block)
{
  constexpr int nChanges = int(sizeof(kScheduledChanges) / sizeof(kScheduledChanges[0]));
  if (block % kScheduleChangeEvery != 0 || block / kScheduleChangeEvery >= nChanges)
    return nullptr;
  return &kScheduledChanges[block / kScheduleChangeEvery];
}

inline bool TransportRunsIn(int block) { return block < kScheduleTransportStop; }

// A drum-like test signal: a decaying low burst twice a second over a quiet
// high tone, different per channel.
inline double TestSample(int channel, long frame)
{
  const double t = double(frame % long(kScheduleSampleRate / 2)) / kScheduleSampleRate;
  const double f = channel == 0 ? 60.0 : 180.0;
  return 0.9 * std::exp(-t * 18.0) * std::sin(2.0 * M_PI * f * t) +
         0.05 * std::sin(2.0 * M_PI * 3000.0 * double(frame) / kScheduleSampleRate);
}

// Both channels of `block` of the test signal.
template <typename Sample>
void FillTestBlock(Sample* const* channels, int block)
{
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kScheduleBlockSize; ++i)
      channels[c][i] = Sample(TestSample(c, long(block) * kScheduleBlockSize + i));
}

} // namespace tavrel::test
