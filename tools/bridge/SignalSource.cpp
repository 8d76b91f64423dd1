/*
 * Generates a stereo 1 kHz sine, or silence, into preallocated per-channel buffers, and drives the
 * plug-in's ProcessBlock in fixed-size blocks. The phase and any leftover fraction of a block
 * carry over between Run calls.
 */
#include "SignalSource.h"

#include "core/TavrelT510.h"
#include "dsp/Levels.h"

#include <cmath>
#include <numbers>

namespace tavrel::bridge {

SignalSource::SignalSource(double sampleRate, int blockSize)
  : mSampleRate(sampleRate)
  , mBlockSize(blockSize)
{
  for (int c = 0; c < 2; ++c)
  {
    mIn[c].resize(size_t(blockSize));
    mOut[c].resize(size_t(blockSize));
  }
}

void SignalSource::PlaySine(double levelDbfs)
{
  mAmplitude = DbToAmp(levelDbfs);
  mPlaying = true;
}

void SignalSource::PlaySilence()
{
  mAmplitude = 0.0;
  mPlaying = true;
}

void SignalSource::Stop()
{
  mPlaying = false;
}

void SignalSource::Run(TavrelT510& plugin, double seconds)
{
  plugin.SetTransportIsRunning(mPlaying);
  if (!mPlaying)
    return;

  constexpr double kFrequency = 1000.0;
  // Example: 0.05 s at 44100 Hz adds 2205 frames, so four 512-frame blocks run and 157 frames
  // carry over.
  mPendingFrames += seconds * mSampleRate;
  while (mPendingFrames >= mBlockSize)
  {
    for (int i = 0; i < mBlockSize; ++i)
    {
      const double sample = mAmplitude * std::sin(mPhase);
      mIn[0][size_t(i)] = sample;
      mIn[1][size_t(i)] = sample;
      // Wrapping the phase to one period keeps sin accurate however long playback runs.
      mPhase = std::fmod(mPhase + 2.0 * std::numbers::pi * kFrequency / mSampleRate, 2.0 * std::numbers::pi);
    }
    double* inputs[2] = {mIn[0].data(), mIn[1].data()};
    double* outputs[2] = {mOut[0].data(), mOut[1].data()};
    plugin.ProcessBlock(inputs, outputs, mBlockSize);
    mPendingFrames -= mBlockSize;
  }
}

} // namespace tavrel::bridge
