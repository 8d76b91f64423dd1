#pragma once
#include "Renderer.h"

#include <string>

namespace render {

struct RenderOptions
{
  std::string pluginPath;
  std::string inputPath;
  std::string outputPath;
  RenderSettings settings;
};

// Parses the command line; throws std::invalid_argument with a message that
// names the fault.
RenderOptions ParseRenderOptions(int argc, const char* const* argv);

extern const char* const kRenderUsage;

} // namespace render
