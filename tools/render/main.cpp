// Renders a WAV file through a VST3 bundle, loaded through its binary
// interface the way a host loads it, and prints the levels it measured.
#include "Levels.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "Vst3Module.h"
#include "WavFile.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Windows quieter than this in the reference render hold only noise.
constexpr double kGainReductionFloorDbfs = -80.0;

int Run(const render::RenderOptions& options)
{
  const render::Audio input = render::ReadAudioFile(options.inputPath);
  const render::Vst3Module module(options.pluginPath);
  const render::Audio output = render::Render(module, input, options.settings);
  render::WriteFloatWav(options.outputPath, output);

  // The plug-in reports no gain reduction to hosts, so it is measured: the
  // same input and settings through a second instance with the compressor
  // switched out give the level the compressor started from.
  render::RenderSettings reference = options.settings;
  reference.parameters.emplace_back("comp. in", 0.0);
  const render::Audio uncompressed = render::Render(module, input, reference);
  const render::GainReduction deepest = render::DeepestGainReduction(output, uncompressed, kGainReductionFloorDbfs);

  std::printf("input peak:  %.2f dBFS\n", render::PeakDbfs(input));
  std::printf("output peak: %.2f dBFS\n", render::PeakDbfs(output));
  std::printf("deepest gain reduction: %.2f dB at %.2f s (10 ms RMS against a render with \"comp. in\" off)\n",
              deepest.db, deepest.seconds);
  std::printf("wrote %s\n", options.outputPath.c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  render::RenderOptions options;
  try
  {
    options = render::ParseRenderOptions(argc, argv);
  }
  catch (const std::invalid_argument& error)
  {
    std::fprintf(stderr, "render: %s\n%s", error.what(), render::kRenderUsage);
    return 2;
  }
  try
  {
    return Run(options);
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "render: %s\n", error.what());
    return 1;
  }
}
