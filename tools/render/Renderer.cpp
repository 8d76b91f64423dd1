/*
 * Renders a whole Audio through one fresh plug-in instance. Parameters are applied once, then the
 * input is fed block by block through fixed per-channel buffers, and each block's output is copied
 * into a full-length result.
 */
#include "Renderer.h"

#include "Vst3Instance.h"

#include <algorithm>

namespace render {

Audio Render(const Vst3Module& module, const Audio& input, const RenderSettings& settings)
{
  const int channels = static_cast<int>(input.channels.size());
  Vst3Instance instance(module, channels, input.sampleRate, settings.blockSize);

  // A title that matches no parameter throws before any audio is processed. Each value is
  // converted from plain to normalized by the plug-in's own controller.
  for (const auto& [title, plain] : settings.parameters)
  {
    const v3_param_id id = instance.ParameterTitled(title).id;
    instance.SetParameter(id, instance.PlainToNormalized(id, plain));
  }
  if (settings.hostBypass)
    instance.SetParameter(instance.BypassParameter().id, 1.0);

  Audio output;
  output.sampleRate = input.sampleRate;
  output.channels.assign(input.channels.size(), std::vector<float>(input.Frames()));

  // The plug-in may work in place, so each block is copied into buffers of its own.
  std::vector<std::vector<float>> inBlock(input.channels.size(), std::vector<float>(static_cast<size_t>(settings.blockSize)));
  std::vector<std::vector<float>> outBlock = inBlock;
  std::vector<float*> inPointers, outPointers;
  for (size_t ch = 0; ch < input.channels.size(); ++ch)
  {
    inPointers.push_back(inBlock[ch].data());
    outPointers.push_back(outBlock[ch].data());
  }

  const size_t frames = input.Frames();
  // For 1000 frames and a block of 512, the calls cover frames 0-511 and then 512-999 with a count
  // of 488. The stale tail of the buffers past count is never passed or copied. The start frame
  // also serves as the project time.
  for (size_t start = 0; start < frames; start += static_cast<size_t>(settings.blockSize))
  {
    const size_t count = std::min(frames - start, static_cast<size_t>(settings.blockSize));
    for (size_t ch = 0; ch < input.channels.size(); ++ch)
      std::copy_n(input.channels[ch].begin() + static_cast<std::ptrdiff_t>(start), count, inBlock[ch].begin());
    instance.Process(inPointers.data(), outPointers.data(), static_cast<int>(count), static_cast<int64_t>(start),
                     settings.transportRunning);
    for (size_t ch = 0; ch < input.channels.size(); ++ch)
      std::copy_n(outBlock[ch].begin(), count, output.channels[ch].begin() + static_cast<std::ptrdiff_t>(start));
  }
  return output;
}

} // namespace render
