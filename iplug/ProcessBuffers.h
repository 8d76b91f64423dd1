#pragma once
#include <cstdint>
#include <vector>

namespace iplug {

// The 64-bit channel buffers that the plug-in's audio hook works on, sized
// when the host sets up processing so that processing itself allocates
// nothing. There is always one input and one output pointer per channel of
// the widest configuration; channels the host does not connect point at
// buffers of ours.
class ProcessBuffers
{
public:
  // Throws when the buffers cannot be allocated, and then leaves the old
  // ones and their size in place.
  void Resize(int nInputs, int nOutputs, int maxFrames);
  int MaxFrames() const { return mMaxFrames; }

  double** Inputs() { return mInputPtrs.data(); }
  double** Outputs() { return mOutputPtrs.data(); }

  // Copies `frames` samples from offset `start` of the host's first
  // `nChannels` input channels into the working inputs.
  template <typename Sample>
  void LoadInputs(Sample* const* host, int nChannels, int start, int frames);

  // Output pointers for a slice: in 64-bit mode straight into the host's
  // first `nChannels` output channels, else the working outputs preloaded
  // with what the host's outputs hold, so that untouched samples stay as
  // they were.
  void PointOutputsAtHost(double* const* host, int nChannels, int start);
  void LoadOutputs(float* const* host, int nChannels, int start, int frames);
  void StoreOutputs(float* const* host, int nChannels, int start, int frames) const;

private:
  int mMaxFrames = 0;
  std::vector<double> mInputStore;
  std::vector<double> mOutputStore;
  std::vector<double*> mInputPtrs;
  std::vector<double*> mOutputPtrs;
};

} // namespace iplug
