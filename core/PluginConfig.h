/*
 * Holds the identity and layout constants that the config record is built from: names, version,
 * four-character codes, preset count, channel layouts and editor size.
 */
#pragma once
#include "iplug/Config.h"

namespace tavrel {

constexpr const char* kPluginName = "TavrelT510";
constexpr const char* kMfrName = "Tavrel";
// This text is the version written into every state document.
constexpr const char* kVersionText = "1.0.0";
constexpr int kVersion = 0x00010000;
constexpr uint32_t kMfrCode = iplug::FourCC("Tvlr");
constexpr uint32_t kPluginCode = iplug::FourCC("T510");

constexpr int kNumPresets = 1;
constexpr const char* kChannelIO = "1-1 2-2";
constexpr int kEditorWidth = 800;
constexpr int kEditorHeight = 600;

#if defined(TAVREL_MAC_BUNDLE)
constexpr const char* kBundleID = "com.Tavrel.vst3.TavrelT510";
constexpr const char* kAppGroupID = "group.com.Tavrel.TavrelT510";
#else
// Outside the Mac bundle build, both identifiers are empty.
constexpr const char* kBundleID = "";
constexpr const char* kAppGroupID = "";
#endif

// The record the framework base is built from.
iplug::Config MakeConfig();

} // namespace tavrel
