#pragma once
#include <string>
#include <vector>

namespace render {

// Audio held as one vector of samples per channel.
struct Audio
{
  double sampleRate = 0.0;
  std::vector<std::vector<float>> channels;

  size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Reads any file libsndfile understands; throws std::runtime_error on failure.
Audio ReadAudioFile(const std::string& path);

// Writes a WAV file of 32-bit float samples; throws std::runtime_error on failure.
void WriteFloatWav(const std::string& path, const Audio& audio);

} // namespace render
