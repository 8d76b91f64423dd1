#pragma once
#include "iplug/Config.h"
#include "iplug/RelaxedAtomic.h"

#include <string>

namespace iplug {

// The processing side of the framework: what the host told us about rate,
// block size, transport and connections, and the two audio hooks.
class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor() = default;

  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames) = 0;
  virtual void HandleReset() {}

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  bool GetTransportIsRunning() const { return mTransportIsRunning; }
  int NInChansConnected() const { return mInChansConnected; }
  int NOutChansConnected() const { return mOutChansConnected; }
  int MaxNInChans() const { return mMaxInChans; }
  int MaxNOutChans() const { return mMaxOutChans; }
  int GetLatency() const { return mLatency; }
  int GetTailSize() const { return mTailSize; }
  void SetTailSize(int samples) { mTailSize = samples; }
  // The host's name in lower case, as the adapter learnt it ("" when unknown).
  const std::string& GetHostName() const { return mHostName; }

  // Set by the format adapters (and by tests standing in for a host).
  void SetSampleRate(double rate) { mSampleRate = rate; }
  void SetBlockSize(int size) { mBlockSize = size; }
  void SetTransportIsRunning(bool running) { mTransportIsRunning = running; }
  void SetChannelConnections(int nIn, int nOut)
  {
    mInChansConnected = nIn;
    mOutChansConnected = nOut;
  }
  void SetHostName(const std::string& lowerCaseName) { mHostName = lowerCaseName; }
  // Takes the host's sample rate and block size and runs the reset for them.
  // A reset that cannot allocate its buffers leaves the rate and block size
  // that were in force, and its failure goes to the caller.
  void ApplyProcessingSetup(double sampleRate, int blockSize);

private:
  RelaxedAtomic<double> mSampleRate{44100.0};
  RelaxedAtomic<int> mBlockSize{512};
  RelaxedAtomic<bool> mTransportIsRunning{false};
  RelaxedAtomic<int> mInChansConnected{0};
  RelaxedAtomic<int> mOutChansConnected{0};
  int mMaxInChans = 0;
  int mMaxOutChans = 0;
  int mLatency = 0;
  RelaxedAtomic<int> mTailSize{0};
  std::string mHostName;
};

// Channel I/O text such as "1-1 2-2": one "in-out" pair per configuration.
struct ChannelIOConfig
{
  int nIn = 0;
  int nOut = 0;
};
int ParseChannelIO(const char* text, ChannelIOConfig* configs, int maxConfigs);

} // namespace iplug
