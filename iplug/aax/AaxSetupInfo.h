#pragma once
#include "sdk/aax/AaxTypes.h"
#include "sdk/aax/Description.h"

#include <string>

namespace iplug {

struct AaxNode
{
  bool needed = false;
  std::string name;
  uint32_t mask = 0;
};

// One channel configuration of an effect as the framework describes it to
// the host: the plug-in completes it, DescribeAaxComponent registers it.
struct AaxSetupInfo
{
  AaxNode globalMidi{false, "GlobalMIDI", 0xFFFF};
  AaxNode inputMidi{false, "", 1};
  AaxNode outputMidi{false, "", 0xFFFF};
  AaxNode transport{false, "Transport", 0xFFFF};
  aaxlite::StemFormat inputStem = aaxlite::kStemFormatNone;
  aaxlite::StemFormat outputStem = aaxlite::kStemFormatNone;
  aaxlite::StemFormat hybridInputStem = aaxlite::kStemFormatNone;
  aaxlite::StemFormat hybridOutputStem = aaxlite::kStemFormatNone;
  bool flag151 = false;
  bool canBypass = false;
  bool sideChainInput = false;
  aaxlite::TypeId manufacturerId = 0;
  aaxlite::TypeId productId = 0;
  aaxlite::TypeId nativeTypeId = 0;
  aaxlite::TypeId audioSuiteTypeId = 0;
  bool multiMonoSupported = true;
  int latency = 0;
};

// Registers one component for the configuration with the effect. Returns
// the bitwise OR of the codes of its steps.
aaxlite::AAX_Result DescribeAaxComponent(aaxlite::IEffectDescriptor& effect, const AaxSetupInfo& info);

} // namespace iplug
