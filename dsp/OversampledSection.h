#pragma once
#include "dsp/CompressorChannel.h"

#include <vector>

namespace tavrel {

// The callback that the oversampler runs once per slice: compresses the wet
// signal of each channel and mixes it with the dry one. Built anew for every
// block from the values the block read.
struct ProcessOversampledBlock
{
  int channelCount;
  CompressorChannel* compressors;
  bool compressorOn;
  double mix;
  std::vector<double>* dryBuffers;

  void operator()(double** in, double** out, int nFrames) const
  {
    for (int c = 0; c < channelCount; ++c)
    {
      double* dry = dryBuffers[c].data();
      for (int i = 0; i < nFrames; ++i)
        dry[i] = in[c][i];
    }
    if (compressorOn)
    {
      if (channelCount == 2)
        CompressorChannel::Compress(compressors[0], in[0], compressors[1], in[1], nFrames);
      else
        for (int c = 0; c < channelCount; ++c)
          compressors[c].Compress(in[c], nFrames);
    }
    for (int c = 0; c < channelCount; ++c)
    {
      const double* dry = dryBuffers[c].data();
      for (int i = 0; i < nFrames; ++i)
      {
        in[c][i] = in[c][i] * mix;
        out[c][i] = in[c][i] + dry[i] * (1.0 - mix);
      }
    }
  }
};

} // namespace tavrel
