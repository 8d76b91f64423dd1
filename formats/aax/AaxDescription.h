#pragma once
#include "iplug/IPlugProcessor.h"
#include "iplug/aax/AaxSetupInfo.h"

namespace tavrel::aax {

constexpr const char* kEffectId = "com.Tavrel.aax.TavrelT510";

// Native type IDs by configuration, then the AudioSuite ones.
constexpr aaxlite::TypeId kTypeIds[] = {iplug::FourCC("IEF1"), iplug::FourCC("IEF2"), iplug::FourCC("IEA1"),
                                        iplug::FourCC("IEA2")};
constexpr int kNumConfigs = 2;

// Completes the setup record for one channel configuration.
void FillAaxSetupInfo(const iplug::ChannelIOConfig& config, aaxlite::TypeId nativeTypeId,
                      aaxlite::TypeId audioSuiteTypeId, iplug::AaxSetupInfo& info);

} // namespace tavrel::aax
