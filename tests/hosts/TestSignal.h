#pragma once
#include "WavFile.h"

namespace hosttest {

// The stereo signal that ardour/test-signal.lua generates inside Ardour,
// sample for sample: sines of 220 Hz (left) and 330 Hz (right) in six steps
// of half a second, from -34 dBFS to -3 dBFS.
render::Audio HostTestSignal(double sampleRate);

} // namespace hosttest
