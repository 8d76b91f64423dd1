#pragma once
#include "WavFile.h"

#include <string>
#include <utility>
#include <vector>

namespace render {

class Vst3Module;

struct RenderSettings
{
  int blockSize = 512;
  // Parameters by title, with plain values in the parameter's own unit.
  std::vector<std::pair<std::string, double>> parameters;
  bool hostBypass = false;
  bool transportRunning = true;
};

// Runs `input` through a new instance of the module's plug-in in blocks of
// `settings.blockSize` frames (the last one shorter). The parameters reach the
// plug-in as a host sets them before playback: on the controller, and as
// changes at the start of the first process call.
Audio Render(const Vst3Module& module, const Audio& input, const RenderSettings& settings);

} // namespace render
