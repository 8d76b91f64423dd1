/*
 * Builds the framework's config record from the constants in PluginConfig.h: an effect with an
 * editor, chunk-based state, no MIDI and no reported latency.
 */
#include "core/PluginConfig.h"
#include "core/Parameters.h"

namespace tavrel {

iplug::Config MakeConfig()
{
  iplug::Config c;
  // kParamCount closes the parameter enum, so any parameter added before it raises this count.
  c.nParams = kParamCount;
  c.nPresets = kNumPresets;
  c.channelIOStr = kChannelIO;
  c.pluginName = kPluginName;
  c.productName = kPluginName;
  c.mfrName = kMfrName;
  c.vendorVersion = kVersion;
  c.uniqueID = kPluginCode;
  c.mfrID = kMfrCode;
  c.latency = 0;
  c.plugDoesMidiIn = false;
  c.plugDoesMidiOut = false;
  c.plugDoesMPE = false;
  c.plugDoesChunks = true;
  c.plugType = iplug::PluginKind::Effect;
  c.plugHasUI = true;
  c.plugWidth = kEditorWidth;
  c.plugHeight = kEditorHeight;
  // The default editor size of 800 by 600 lies within these bounds.
  c.plugMinWidth = 266;
  c.plugMaxWidth = 2400;
  c.plugMinHeight = 200;
  c.plugMaxHeight = 1800;
  c.plugHostResize = false;
  c.bundleID = kBundleID;
  c.appGroupID = kAppGroupID;
  return c;
}

} // namespace tavrel
