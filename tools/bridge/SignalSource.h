#pragma once
#include <vector>

namespace tavrel {
class TavrelT510;
}

namespace tavrel::bridge {

// Feeds the instance a generated stereo signal in blocks, as a host's audio
// thread would, with the transport running while it plays: a 1 kHz sine at a
// given level, silence, or nothing at all.
class SignalSource
{
public:
  SignalSource(double sampleRate, int blockSize);

  void PlaySine(double levelDbfs);
  void PlaySilence();
  void Stop();
  bool IsPlaying() const { return mPlaying; }

  // Processes `seconds` of signal (whole blocks; the rest is carried over).
  void Run(TavrelT510& plugin, double seconds);

private:
  double mSampleRate;
  int mBlockSize;
  bool mPlaying = false;
  double mAmplitude = 0.0;
  double mPhase = 0.0;
  double mPendingFrames = 0.0;
  std::vector<double> mIn[2];
  std::vector<double> mOut[2];
};

} // namespace tavrel::bridge
