/*
 * Converts between audio files and the per-channel Audio layout through libsndfile, which stores
 * frames interleaved. The sample of channel ch in frame f sits at index f * channels + ch, so in a
 * stereo file the right sample of frame 3 is at index 7. Each open file is held by a unique_ptr
 * that calls sf_close on every exit, including throws.
 */
#include "WavFile.h"

#include <sndfile.h>

#include <memory>
#include <stdexcept>

namespace render {
namespace {

struct SndfileCloser
{
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

std::runtime_error SndfileError(const std::string& what, const std::string& path)
{
  // With a null handle, sf_strerror reports the error of the last failed sf_open, which is the
  // failure both callers report.
  return std::runtime_error(what + " " + path + ": " + sf_strerror(nullptr));
}

} // namespace

Audio ReadAudioFile(const std::string& path)
{
  SF_INFO info{};
  SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
    throw SndfileError("cannot read", path);

  std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t read = sf_readf_float(file.get(), interleaved.data(), info.frames);
  if (read != info.frames)
    throw std::runtime_error("short read from " + path);

  Audio audio;
  audio.sampleRate = info.samplerate;
  audio.channels.assign(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(info.frames)));
  for (size_t frame = 0; frame < static_cast<size_t>(info.frames); ++frame)
    for (size_t ch = 0; ch < audio.channels.size(); ++ch)
      audio.channels[ch][frame] = interleaved[frame * audio.channels.size() + ch];
  return audio;
}

void WriteFloatWav(const std::string& path, const Audio& audio)
{
  SF_INFO info{};
  // The sample rate is truncated to an int for the file header.
  info.samplerate = static_cast<int>(audio.sampleRate);
  info.channels = static_cast<int>(audio.channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SndfileHandle file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file)
    throw SndfileError("cannot write", path);

  const size_t frames = audio.Frames();
  std::vector<float> interleaved(frames * audio.channels.size());
  for (size_t frame = 0; frame < frames; ++frame)
    for (size_t ch = 0; ch < audio.channels.size(); ++ch)
      interleaved[frame * audio.channels.size() + ch] = audio.channels[ch][frame];
  if (sf_writef_float(file.get(), interleaved.data(), static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
    throw std::runtime_error("short write to " + path);
}

} // namespace render
