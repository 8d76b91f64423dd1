#pragma once
#include <cstdint>

namespace aaxlite {

// Four-character identifiers, first character in the most significant byte.
using TypeId = uint32_t;

// Channel layouts of a component's audio stems. The low 16 bits hold the
// channel count.
using StemFormat = uint32_t;
constexpr StemFormat kStemFormatMono = 0x00000001;
constexpr StemFormat kStemFormatStereo = 0x00010002;
constexpr StemFormat kStemFormatNone = 0xFF9C0000;

// The layout a bus of that many channels has; counts without one give none.
constexpr StemFormat StemFormatForChannelCount(int channels)
{
  return channels == 1 ? kStemFormatMono : channels == 2 ? kStemFormatStereo : kStemFormatNone;
}

constexpr int ChannelCountOfStemFormat(StemFormat format)
{
  return format == kStemFormatNone ? 0 : int(format & 0xFFFF);
}

// Component properties, by the numbers hosts know them by.
enum class Property : int32_t
{
  ManufacturerId = 11,
  ProductId = 12,
  NativePlugInId = 13,
  AudioSuitePlugInId = 14,
  InputStemFormat = 51,
  OutputStemFormat = 52,
  LatencyContribution = 56,
  CanBypass = 60,
  HybridInputStemFormat = 90,
  HybridOutputStemFormat = 91,
  SideChainInput = 116,
  Flag151 = 151,
  Flag300 = 300,
  MultiMonoSupport = 304,
  UsesTransport = 306,
};

// Plug-in categories a host files an effect under.
constexpr uint32_t kCategoryDynamics = 2;

// The object factories an effect names.
enum class ProcPtrId : uint32_t
{
  EffectParameters = 0,
  EffectGUI = 1,
};

// Event nodes of a component's render context.
enum class MidiNodeType : int32_t
{
  LocalInput,
  LocalOutput,
  Global,
  Transport,
};

// The ID under which hosts find an effect's own bypass parameter.
constexpr const char* kMasterBypassParamId = "MasterBypassID";

// Host notifications an effect may receive.
constexpr uint32_t kNotificationTrackNameChanged = 0x74726E6D; // 'trnm'

} // namespace aaxlite
