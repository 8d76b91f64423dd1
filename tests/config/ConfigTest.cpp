#include "core/PluginConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel::test {
namespace {

// The configuration record every deliverable builds its framework base from.
// This file is compiled once for the Windows/Linux deliverables and once as
// the macOS bundle; only the two identifiers may differ.
TEST(Config, RecordOfTheDeliverable)
{
  const iplug::Config c = MakeConfig();
  EXPECT_EQ(c.nParams, 17);
  EXPECT_EQ(c.nPresets, 1);
  EXPECT_STREQ(c.channelIOStr, "1-1 2-2");
  EXPECT_STREQ(c.pluginName, "TavrelT510");
  EXPECT_STREQ(c.productName, "TavrelT510");
  EXPECT_STREQ(c.mfrName, "Tavrel");
  EXPECT_EQ(c.vendorVersion, 0x00010000);
  EXPECT_EQ(c.uniqueID, iplug::FourCC("T510"));
  EXPECT_EQ(c.mfrID, 0x54766C72u);
  EXPECT_EQ(c.latency, 0);
  EXPECT_FALSE(c.plugDoesMidiIn);
  EXPECT_FALSE(c.plugDoesMidiOut);
  EXPECT_FALSE(c.plugDoesMPE);
  EXPECT_TRUE(c.plugDoesChunks);
  EXPECT_EQ(c.plugType, iplug::PluginKind::Effect);
  EXPECT_TRUE(c.plugHasUI);
  EXPECT_EQ(c.plugWidth, 800);
  EXPECT_EQ(c.plugHeight, 600);
  EXPECT_EQ(c.plugMinWidth, 266);
  EXPECT_EQ(c.plugMaxWidth, 2400);
  EXPECT_EQ(c.plugMinHeight, 200);
  EXPECT_EQ(c.plugMaxHeight, 1800);
  EXPECT_FALSE(c.plugHostResize);
#if defined(TAVREL_MAC_BUNDLE)
  EXPECT_STREQ(c.bundleID, "com.Tavrel.vst3.TavrelT510");
  EXPECT_STREQ(c.appGroupID, "group.com.Tavrel.TavrelT510");
#else
  EXPECT_STREQ(c.bundleID, "");
  EXPECT_STREQ(c.appGroupID, "");
#endif
}

} // namespace
} // namespace tavrel::test
