#pragma once
#include "WavFile.h"

namespace hosttest {

// Two hosts' instances draw their analog component tolerances from the C
// library generator of different processes, so their high-pass corners
// differ by up to 0.95 Hz (2.55 to 3.5 Hz). At 220 Hz and up that changes
// the level by less than 0.005 dB but shifts the phase by up to 0.016 rad,
// so the samples differ by about 1 % while the level of each 10 ms window
// stays within about 0.01 dB (measured: 0.012 dB at most). 0.05 dB leaves
// room for the detector and the saturator seeing those slightly different
// waveforms, and is far below what a setting that did not arrive would move.
inline constexpr double kWindowRmsToleranceDb = 0.05;
// Below this a window holds only the plug-in's hiss.
inline constexpr double kWindowFloorDbfs = -60.0;

// Every sample of every channel equal.
void ExpectSameSamples(const render::Audio& actual, const render::Audio& expected);

// The level of each 10 ms window of `actual` within kWindowRmsToleranceDb
// of `reference`'s, over the windows where `reference` lies above
// kWindowFloorDbfs, which must be more than half of them.
void ExpectSameWindowLevels(const render::Audio& actual, const render::Audio& reference, double sampleRate);

} // namespace hosttest
