/*
 * Fills one AAX setup record: stem formats from the configuration's input and output counts, the
 * plug-in's codes, the caller's two type IDs, and fixed bypass, MIDI, transport and latency
 * settings.
 */
#include "formats/aax/AaxDescription.h"

#include "core/PluginConfig.h"

#include <string>

namespace tavrel::aax {

void FillAaxSetupInfo(const iplug::ChannelIOConfig& config, aaxlite::TypeId nativeTypeId,
                      aaxlite::TypeId audioSuiteTypeId, iplug::AaxSetupInfo& info)
{
  info.inputStem = aaxlite::StemFormatForChannelCount(config.nIn);
  info.outputStem = aaxlite::StemFormatForChannelCount(config.nOut);
  info.manufacturerId = kMfrCode;
  info.productId = kPluginCode;
  info.nativeTypeId = nativeTypeId;
  info.audioSuiteTypeId = audioSuiteTypeId;
  info.canBypass = true;
  // Both MIDI nodes share this one name.
  const std::string midiNodeName = std::string(kPluginName) + " Midi";
  info.inputMidi = {false, midiNodeName, 1};
  info.outputMidi = {false, midiNodeName, 0xFFFF};
  info.transport.needed = true;
  info.latency = 0;
}

} // namespace tavrel::aax
