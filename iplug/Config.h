#pragma once
#include <cstdint>

namespace iplug {

// Four characters packed with the first one in the most significant byte.
constexpr uint32_t FourCC(const char (&c)[5])
{
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

enum class PluginKind { Effect = 0, Instrument = 1, MidiEffect = 2 };

// Everything the framework needs to know about a plug-in before it exists.
struct Config
{
  int nParams = 0;
  int nPresets = 0;
  const char* channelIOStr = "";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;
  uint32_t uniqueID = 0;
  uint32_t mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  PluginKind plugType = PluginKind::Effect;
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

// major in the upper 16 bits, then one byte each for minor and patch.
constexpr int VersionMajor(int v) { return (v >> 16) & 0xFFFF; }
constexpr int VersionMinor(int v) { return (v >> 8) & 0xFF; }
constexpr int VersionPatch(int v) { return v & 0xFF; }
constexpr int DecimalVersion(int v) { return VersionMajor(v) * 10000 + VersionMinor(v) * 100 + VersionPatch(v); }

} // namespace iplug
