/*
 * Loads program files into a fresh CountingPlugin through the fixture, which keeps one saved file
 * with threshold -20 and ratio 3.5 and writes any variant of its bytes to one path before reading
 * it back. Tests spoil the saved bytes at fixed offsets or build parameter-list files by hand with
 * ParamListFile. They then check the parameter values, the per-parameter handler counts in
 * changeCounts and the name of preset slot 0.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace tavrel::test {
namespace {

using Counts = std::array<int, kParamCount>;

class ProgramFile : public ::testing::Test
{
protected:
  // A file saved with a non-default threshold and ratio, and a fresh
  // instance to load it into.
  void SetUp() override
  {
    CountingPlugin writer;
    writer.GetParam(kParamThreshold)->Set(-20.0);
    writer.GetParam(kParamRatio)->Set(3.5);
    ASSERT_TRUE(writer.WriteProgramFile(path));
    saved = ReadBytes(path);
  }

  // Overwrites the one file at path each time, so every load sees only the bytes just given.
  bool Load(const std::string& bytes)
  {
    WriteBytes(path, bytes);
    return plugin.ReadProgramFile(path);
  }

  std::string ProgramNameOfNextSave()
  {
    plugin.WriteProgramFile(path);
    // Bytes 28 to 55 are the 28-byte program name field, the same offset at which ParamListFile
    // writes its name.
    return ReadBytes(path).substr(28, 28);
  }

  const std::string path = SettingsFolder() + "/program-file-test.fxp";
  std::string saved;
  CountingPlugin plugin;
};

// Big-endian, most significant byte first: 10000 gives 00 00 27 10.
std::string BE32(uint32_t value)
{
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string ParamListFile(const std::vector<float>& normalized)
{
  // Offsets as built here: "CcnK" at 0, a size word written as 0 at 4, the kind at 8, version 1 at
  // 12, the plug-in code at 16, 10000 at 20, the value count at 24, the name field at 28 and the
  // values from 56.
  std::string file = "CcnK" + BE32(0) + "FxCk" + BE32(1) + "T510" + BE32(10000) + BE32(uint32_t(normalized.size()));
  file += std::string("List") + std::string(24, '\0');
  for (float value : normalized)
  {
    uint32_t bits;
    // Copies the float's bit pattern, so 0.5f is written as 3F 00 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    file += BE32(bits);
  }
  return file;
}

TEST_F(ProgramFile, ForeignOrBrokenFileChangesNothing)
{
  struct Case
  {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Each case spoils one header field of a copy of the saved file: the code at 16, the last
  // version byte at 15, a cut inside the header, or the kind at 8.
  const Case cases[] = {
    {"another plug-in's code", [](std::string& f) { f.replace(16, 4, "T511"); }},
    {"format version 2", [](std::string& f) { f[15] = 2; }},
    {"19 bytes", [](std::string& f) { f.resize(19); }},
    {"unknown kind", [](std::string& f) { f.replace(8, 4, "FBCh"); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string file = saved;
    // The name is changed first so that a load accepted by mistake would show as slot 0 no longer
    // being named Empty.
    file.replace(28, 6, "Other\0", 6);
    c.damage(file);
    EXPECT_FALSE(Load(file));
    EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), 0.0);
    EXPECT_EQ(plugin.changeCounts, Counts{});
    EXPECT_STREQ(plugin.GetPreset(0)->name, "Empty");
  }
}

TEST_F(ProgramFile, StateLoadsWithOrWithoutFrameworkHeaderAndRunsHandlerTwice)
{
  // Drops the eight bytes at offsets 60 to 67; the rest of the file follows unchanged.
  const std::string headerless = saved.substr(0, 60) + saved.substr(68);
  for (const std::string& file : {saved, headerless})
  {
    plugin.DefaultParamValues();
    plugin.changeCounts = {};
    EXPECT_TRUE(Load(file));
    EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), -20.0);
    EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 3.5);
    Counts twice;
    // Two handler runs per parameter are expected for each load, whichever of the two forms is
    // read.
    twice.fill(2);
    EXPECT_EQ(plugin.changeCounts, twice);
  }
}

TEST_F(ProgramFile, ParamListSetsNormalisedValues)
{
  // Normalised value and the plain value it gives, per parameter.
  const std::pair<float, double> expected[kParamCount] = {
    {0.5f, -30.0}, // threshold
    {0.5f, 10.5},  // ratio
    {0.75f, 10.0}, // out gain
    {0.0f, 0.0},   // comp. in
    {0.0f, 0.0},   // analog
    {0.0f, 0.0},   // hiss
    {0.25f, -15.0}, // target GR
    {1.0f, 1.0},   // auto GR
    {0.5f, -7.5},  // input trim
    {1.0f, 15.0},  // output trim
    {0.0f, 0.0},   // link I/O
    {0.0f, 0.0},   // makeup gain
    {1.0f, 1.0},   // auto gain
    {0.5f, 2.0},   // auto gain target: 1.5 rounds away from zero
    {0.75f, 1.0},  // Bypass
    {0.25f, 1.0},  // oversampling
    {0.25f, 25.0}, // Dry/Wet
  };
  std::vector<float> normalized;
  for (const auto& [n, plain] : expected)
    normalized.push_back(n);
  // Switched on beforehand so that the file's zeros show; off, they keep
  // the handler from coupling other parameters to the loaded ones.
  plugin.GetParam(kParamLinkIO)->Set(1.0);
  plugin.GetParam(kParamMakeupGain)->Set(1.0);

  EXPECT_TRUE(Load(ParamListFile(normalized)));
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plugin.GetParam(i)->Value(), expected[i].second) << plugin.GetParam(i)->GetName();
  Counts once;
  once.fill(1);
  // A parameter-list load runs the handler once per parameter, half as often as loading the saved
  // state.
  EXPECT_EQ(plugin.changeCounts, once);
}

TEST_F(ProgramFile, ShortParamListLeavesTheRestAndStopsAtTheEnd)
{
  plugin.GetParam(kParamOutGain)->Set(5.0);
  // The count word says 2, so only threshold and ratio are set: 0.5 gives -30 and 10.5, as in the
  // test above.
  std::string file = ParamListFile({0.5f, 0.5f});
  file += "\x3f\x80"; // half a float
  // The two stray bytes after the last value are not read and the load still succeeds; out gain
  // keeps its 5.0.
  EXPECT_TRUE(Load(file));
  EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), -30.0);
  EXPECT_EQ(plugin.GetParam(kParamRatio)->Value(), 10.5);
  EXPECT_EQ(plugin.GetParam(kParamOutGain)->Value(), 5.0);
}

TEST_F(ProgramFile, ProgramNameRenamesSlotForTheNextSave)
{
  struct Case
  {
    std::string field;
    std::string slotName;
    std::string nextSave;
  };
  const std::string full28 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
  // A name shorter than the field ends at its first zero byte; a full 28 characters with no zero
  // become the slot name whole, but the next save keeps 27 of them and writes a closing zero.
  const Case cases[] = {
    {std::string("Bright") + std::string(22, '\0'), "Bright", std::string("Bright") + std::string(22, '\0')},
    {full28, full28, full28.substr(0, 27) + '\0'},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.slotName);
    std::string file = saved;
    file.replace(28, 28, c.field);
    EXPECT_TRUE(Load(file));
    EXPECT_EQ(plugin.GetPreset(0)->name, c.slotName);
    EXPECT_EQ(ProgramNameOfNextSave(), c.nextSave);
  }
}

} // namespace
} // namespace tavrel::test
