/*
 * Sets up a two-parameter plug-in on the VST3 adapter whose hooks only record. Each call the
 * adapter makes appends a record to a public vector, so tests compare what arrived and in what
 * order.
 */
#include "SpyPlugin.h"

namespace tavrel::test {

namespace {

iplug::Config SpyConfig()
{
  iplug::Config config;
  config.nParams = 2;
  config.nPresets = 1;
  // Mono to mono, or stereo to stereo.
  config.channelIOStr = "1-1 2-2";
  config.pluginName = "Spy";
  return config;
}

} // namespace

SpyPlugin::SpyPlugin()
  : IPlugVST3(iplug::InstanceInfo{}, SpyConfig())
{
  GetParam(kGain)->InitGain("gain", 0.0, -10.0, 10.0, 0.1);
  GetParam(kSwitch)->InitBool("switch", false);
}

void SpyPlugin::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  // The gain is read here, so a test sees the value in force when this block ran.
  blocks.push_back({nFrames, NInChansConnected(), GetTransportIsRunning(), GetParam(kGain)->Value()});
  for (int c = 0; c < MaxNOutChans(); ++c)
    for (int i = 0; i < nFrames; ++i)
      outputs[c][i] = c < NInChansConnected() ? 2.0 * inputs[c][i] : 0.0;
  if (setSwitchWhileProcessing)
    SetParameterFromPlugin(kSwitch, 1.0);
}

void SpyPlugin::HandleReset()
{
  resetRates.push_back(GetSampleRate());
  resetBlockSizes.push_back(GetBlockSize());
}

void SpyPlugin::HandleParameterChange(int paramIdx, iplug::ChangeSource source, int sampleOffset)
{
  changes.push_back({paramIdx, source, sampleOffset});
}

void SpyPlugin::HandleUiParameterChange(int paramIdx, iplug::ChangeSource source)
{
  // -1 stands for the missing offset, so UI changes compare with the same Change type.
  uiChanges.push_back({paramIdx, source, -1});
}

} // namespace tavrel::test
