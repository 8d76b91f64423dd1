#pragma once
#include <vector>

namespace tavrel::wintest {

using Channels = std::vector<std::vector<double>>;

// A 440 Hz sine at half scale at 44100 Hz, the same on every channel.
Channels SineBlock(int channels, int frames);
Channels SilentBlock(int channels, int frames);
// Whether every sample is finite and some sample is not zero.
bool CarriesSignal(const Channels& block);

} // namespace tavrel::wintest
