/*
 * Tests saving, listing and loading user presets as program files in the settings folder, and
 * storing, recalling and filling preset slots. Tests in one process share that folder, so each one
 * compares against a scan taken first or removes the files it wrote. Save and load go only by
 * name, and a name that would leave the folder must touch no file.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// Whether the plugin's last scan listed this name.
bool Lists(const TavrelT510& plugin, const std::string& name)
{
  const auto& names = plugin.userPresetNames;
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every path under the per-process data folder, the settings folder and its
// neighbours included.
std::set<std::string> DataFolderTree()
{
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(std::getenv("XDG_DATA_HOME")))
    paths.insert(entry.path().string());
  return paths;
}

// The file is a fixed header followed by the unchanged state block, and the preset gets listed.
TEST(UserPresets, SaveWritesProgramFileAroundStateBlockAndListsIt)
{
  CountingPlugin plugin;
  plugin.SaveUserPreset("Warm");

  iplug::ByteChunk state;
  plugin.WriteStateChunk(state);
  const std::string block(reinterpret_cast<const char*>(state.GetData()), size_t(state.Size()));
  // n is the block size less 4, so the block is n + 4 bytes.
  const uint32_t n = uint32_t(state.Size()) - 4;

  const std::string file = ReadBytes(SettingsFolder() + "/Warm.fxp");
  // 68 header bytes plus the n + 4 bytes of the block give 72 + n.
  ASSERT_EQ(file.size(), 72 + n);
  EXPECT_EQ(file.substr(0, 4), "CcnK");
  EXPECT_EQ(BE32At(file, 4), file.size());
  EXPECT_EQ(file.substr(8, 20), std::string("FPCh\0\0\0\x01T510\0\0\x27\x10\0\0\0\x11", 20));
  EXPECT_EQ(file.substr(28, 28), std::string("Empty") + std::string(23, '\0'));
  // The big-endian word at 56 equals the bytes from offset 60 to the end: 8 + (n + 4) = n + 12.
  EXPECT_EQ(BE32At(file, 56), n + 12);
  EXPECT_EQ(file.substr(60, 8), std::string("tffp\0\0\x01\0", 8));
  EXPECT_EQ(file.substr(68), block);
  EXPECT_TRUE(Lists(plugin, "Warm"));
}

TEST(UserPresets, NameGainsExtensionAndLoadsBackUnderTheListedName)
{
  struct Case
  {
    std::string name;
    std::string fileName;
  };
  // An empty name becomes ".fxp", and a name that already ends in ".fxp" still gets the extension
  // added; both are listed and loaded under the name as given.
  for (const Case& c : {Case{"", ".fxp"}, Case{"a.fxp", "a.fxp.fxp"}})
  {
    SCOPED_TRACE(c.fileName);
    CountingPlugin plugin;
    plugin.GetParam(kParamThreshold)->Set(-12.5);
    plugin.SaveUserPreset(c.name);
    EXPECT_TRUE(fs::is_regular_file(SettingsFolder() + "/" + c.fileName));
    EXPECT_TRUE(Lists(plugin, c.name));

    plugin.GetParam(kParamThreshold)->Set(0.0);
    plugin.LoadUserPreset(c.name);
    EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), -12.5);
  }
}

TEST(UserPresets, ScanKeepsEntriesEndingExactlyInExtension)
{
  CountingPlugin plugin;
  plugin.ScanUserPresets();
  // The baseline is taken first because earlier tests may have left presets in the folder.
  auto expected = plugin.userPresetNames;
  expected.push_back("scan-d");

  // Only an exact lowercase ".fxp" ending after a stem counts, and a directory with that ending is
  // listed too, so "scan-d" is the only name added.
  for (const char* file : {"scan-a.FXP", "scan-a.fxp.bak", "fxp"})
    WriteBytes(SettingsFolder() + "/" + file, "x");
  fs::create_directory(SettingsFolder() + "/scan-d.fxp");
  plugin.ScanUserPresets();

  auto listed = plugin.userPresetNames;
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
}

// Whatever the folder holds, a name in the list loads its own file when the
// page sends it back; names the page cannot carry are left out.
TEST(UserPresets, EveryListedNameLoadsItsFile)
{
  CountingPlugin writer;
  writer.ScanUserPresets();
  const auto before = writer.userPresetNames;
  // Only the first two names are well-formed UTF-8, and only they are expected in the list.
  const std::string names[] = {"W\xC3\xA4rme", "\xE6\x97\xA5\xE6\x9C\xAC", "caf\xE9", "bad\xFF\xFE", "\xED\xA0\x80"};
  for (size_t i = 0; i < std::size(names); ++i)
  {
    // Each file holds its own threshold (-10, -20, …), so the value after a load shows which file
    // was read.
    writer.GetParam(kParamThreshold)->Set(-10.0 * double(i + 1));
    ASSERT_TRUE(writer.WriteProgramFile(SettingsFolder() + "/" + names[i] + ".fxp"));
  }

  CountingPlugin plugin;
  plugin.ScanUserPresets();
  std::vector<std::string> added;
  for (const std::string& name : plugin.userPresetNames)
    if (std::find(before.begin(), before.end(), name) == before.end())
      added.push_back(name);
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"W\xC3\xA4rme", "\xE6\x97\xA5\xE6\x9C\xAC"}));

  for (size_t i = 0; i < 2; ++i)
  {
    // Each name is loaded by the exact bytes the scan listed.
    plugin.LoadUserPreset(names[i]);
    EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), -10.0 * double(i + 1)) << names[i];
  }
  // The files are removed so that later tests in this process do not list them.
  for (const std::string& name : names)
    fs::remove(SettingsFolder() + "/" + name + ".fxp");
}

TEST(UserPresets, NameThatLeavesTheFolderIsRefused)
{
  CountingPlugin plugin; // its construction creates the settings folder
  fs::create_directory(SettingsFolder() + "/x");
  // The parent of the settings folder, where "../evil.fxp" would resolve.
  const std::string outside = fs::path(SettingsFolder()).parent_path().string() + "/evil.fxp";
  const std::string inside = SettingsFolder() + "/unsafe-bait.fxp";

  // The last name is 9 bytes long and holds a zero byte inside it.
  const std::string unsafeNames[] = {"x/y", "../evil", "..", ".", "a\\b", std::string("zero\0.fxp", 9)};
  for (const std::string& name : unsafeNames)
  {
    SCOPED_TRACE(name);
    // A snapshot of the whole data folder, so a file written anywhere in it, not only in the
    // settings folder, shows up.
    const auto before = DataFolderTree();
    plugin.SaveUserPreset(name);
    EXPECT_EQ(DataFolderTree(), before);

    // The refused save still rescans: a file that arrived meanwhile is listed.
    const std::string arrived = SettingsFolder() + "/unsafe-arrived.fxp";
    WriteBytes(arrived, "x");
    plugin.SaveUserPreset(name);
    EXPECT_TRUE(Lists(plugin, "unsafe-arrived"));
    fs::remove(arrived);
  }

  // A program file where "../evil" would lead is not read either.
  CountingPlugin writer;
  writer.GetParam(kParamRatio)->Set(4.0);
  ASSERT_TRUE(writer.WriteProgramFile(outside));
  ASSERT_TRUE(writer.WriteProgramFile(inside));
  // "x" exists, so "x/../unsafe-bait" would reach a real file inside the folder, yet it is refused
  // as well.
  for (const char* name : {"../evil", "x/../unsafe-bait"})
    plugin.LoadUserPreset(name);
  // The ratio stays at the 1.0 it started with, not the 4.0 the two files hold.
  EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 1.0);
  // No parameter change was reported either.
  EXPECT_EQ(plugin.changeCounts, decltype(plugin.changeCounts){});
  fs::remove(outside);
  fs::remove(inside);
}

std::string StateOf(TavrelT510& plugin)
{
  iplug::ByteChunk state;
  plugin.WriteStateChunk(state);
  return {reinterpret_cast<const char*>(state.GetData()), size_t(state.Size())};
}

std::string SlotState(const iplug::PresetSlot& slot)
{
  return {reinterpret_cast<const char*>(slot.chunk.GetData()), size_t(slot.chunk.Size())};
}

TEST(PresetSlots, StoreRecallAndFillFollowTheSlotRules)
{
  CountingPlugin plugin;
  // Index 1 and index -1 are refused, while slot 0 is used throughout.
  iplug::PresetSlot& slot = *plugin.GetPreset(0);
  EXPECT_FALSE(plugin.RecallPreset(1));
  EXPECT_FALSE(plugin.RecallPreset(-1));

  plugin.GetParam(kParamRatio)->Set(4.0);
  // Storing keeps the slot's name, "Empty".
  plugin.StoreCurrentPreset();
  EXPECT_STREQ(slot.name, "Empty");
  plugin.GetParam(kParamRatio)->Set(2.0);
  // Recall by name matches exactly: "empty" and "" fail and leave the ratio at 2.
  for (const char* name : {"empty", ""})
    EXPECT_FALSE(plugin.RecallPreset(name)) << name;
  EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 2.0);
  EXPECT_TRUE(plugin.RecallPreset("Empty"));
  EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 4.0);

  // A state too short for its length word fails the recall.
  slot.chunk.Clear();
  slot.chunk.PutBytes("abc", 3);
  EXPECT_FALSE(plugin.RecallPreset(0));

  // An empty slot takes the current values under the next "user preset" number.
  slot.initialized = false;
  slot.SetName("old user preset");
  EXPECT_TRUE(plugin.RecallPreset(0));
  EXPECT_TRUE(slot.initialized);
  EXPECT_STREQ(slot.name, "user preset 2");
  // The slot now holds the current state, byte for byte.
  EXPECT_EQ(SlotState(slot), StateOf(plugin));

  slot.initialized = false;
  slot.SetName("x");
  plugin.GetParam(kParamRatio)->Set(6.0);
  // Filling takes the current values (ratio 6), as recall does for an empty slot, but names the
  // slot "Empty" rather than giving it a numbered name.
  plugin.FillEmptyPresetSlots();
  EXPECT_TRUE(slot.initialized);
  EXPECT_STREQ(slot.name, "Empty");
  EXPECT_EQ(SlotState(slot), StateOf(plugin));
}

} // namespace
} // namespace tavrel::test
