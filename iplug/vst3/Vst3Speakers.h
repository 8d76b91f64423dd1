#pragma once
#include "iplug/vst3/Vst3Api.h"

#include <bit>

namespace iplug::vst3 {

inline int ChannelCount(v3_speaker_arrangement arrangement) { return std::popcount(arrangement); }

// The arrangement a bus of that many channels starts with: mono, stereo, or
// the first channels in speaker order.
inline v3_speaker_arrangement DefaultArrangement(int nChannels)
{
  if (nChannels == 1)
    return V3_SPEAKER_M;
  return nChannels <= 0 ? 0 : (v3_speaker_arrangement(1) << nChannels) - 1;
}

} // namespace iplug::vst3
