/*
 * Checks how a plugin reads and writes its UI-mode preference in the settings folder. Construction
 * creates the folder and reads the file, and WritePreferences replaces the file's content with
 * only the dark key. The fixture deletes the whole folder before each test, so every test starts
 * with neither folder nor file. The file helpers read and write raw bytes. A final test covers
 * SettingsFilePath on its own.
 */
#include "PluginFixture.h"
#include "iplug/platform/SettingsFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

fs::path Folder() { return iplug::GetSettingsFolder("TavrelT510"); }
fs::path PreferencesFile() { return Folder() / "preferences.json"; }

void WriteFile(const fs::path& path, const std::string& bytes)
{
  // Binary mode keeps bytes as written, so the exact-byte checks see no newline translation.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Preferences : public ::testing::Test
{
protected:
  void SetUp() override { fs::remove_all(Folder()); }
};

TEST_F(Preferences, FirstConstructionCreatesTheFolderButNoFile)
{
  auto plugin = MakePlugin();
  EXPECT_TRUE(fs::is_directory(Folder()));
  EXPECT_FALSE(fs::exists(PreferencesFile()));
  EXPECT_EQ(plugin->darkMode, 0);

  // The folder gets 0777 less the process's umask, never more.
  struct stat st;
  ASSERT_EQ(stat(Folder().c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and the old mask is put straight back.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST_F(Preferences, UiModeReadFromTheFile)
{
  // A number is truncated toward zero, and true and false count as 1 and 0. 4294967298 wraps to 2
  // (4294967298 − 4294967296), while 1e10, -3e9 and the 21-digit integer give 0. Any other type, a
  // missing key, a document that is not an object, trailing text or a comment, and a truncated or
  // empty file all give 0. A trailing newline is accepted.
  const struct
  {
    const char* content;
    int mode;
  } cases[] = {
    {R"({"dark":1})"
     "\n",
     1},
    {R"({"dark":2,"other":true})", 2},
    {R"({"dark":true})", 1},
    {R"({"dark":false})", 0},
    {R"({"dark":-1})", -1},
    {R"({"dark":7})", 7},
    {R"({"dark":2.7})", 2},
    {R"({"dark":-2.7})", -2},
    {R"({"dark":4294967298})", 2},
    {R"({"dark":1e10})", 0},
    {R"({"dark":-3e9})", 0},
    {R"({"dark":100000000000000000000})", 0},
    {R"({"dark":"1"})", 0},
    {R"({"dark":null})", 0},
    {R"({"dark":[2]})", 0},
    {R"({"dark":{}})", 0},
    {R"({"light":2})", 0},
    {"null", 0},
    {"[2]", 0},
    {"2", 0},
    {R"({"dark":2} x)", 0},
    {R"({"dark":2} // note)", 0},
    {"{", 0},
    {"", 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.content);
    // The fixture removed the folder before the test, so it must exist before the first file is
    // written.
    fs::create_directories(Folder());
    WriteFile(PreferencesFile(), c.content);
    EXPECT_EQ(MakePlugin()->darkMode, c.mode);
  }
}

TEST_F(Preferences, WriteLeavesExactlyTenBytesAndDropsOtherKeys)
{
  fs::create_directories(Folder());
  WriteFile(PreferencesFile(), R"({"dark":2,"other":true})");
  auto plugin = MakePlugin();
  plugin->WritePreferences(2);
  // Exactly ten bytes with no newline, and the other key from the original file is gone.
  EXPECT_EQ(ReadFile(PreferencesFile()), std::string("\x7B\x22\x64\x61\x72\x6B\x22\x3A\x32\x7D", 10));
  plugin->WritePreferences(1);
  EXPECT_EQ(ReadFile(PreferencesFile()), R"({"dark":1})");
  plugin->WritePreferences(-1);
  EXPECT_EQ(ReadFile(PreferencesFile()), R"({"dark":-1})");
}

TEST_F(Preferences, ModeReachesOnlyInstancesConstructedLater)
{
  auto first = MakePlugin();
  auto second = MakePlugin();
  first->darkMode = 2;
  first->WritePreferences(2);
  // The mode is read only at construction: an instance already built keeps 0, and a new one reads
  // 2.
  EXPECT_EQ(second->darkMode, 0);
  EXPECT_EQ(MakePlugin()->darkMode, 2);
}

TEST_F(Preferences, MissingFolderIsNotCreatedByAWrite)
{
  auto plugin = MakePlugin();
  fs::remove_all(Folder());
  plugin->WritePreferences(2);
  // A write into a missing folder creates nothing; the next construction recreates the folder.
  EXPECT_FALSE(fs::exists(Folder()));
  MakePlugin();
  EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(Preferences, FolderPathThatIsAFileGivesModeZero)
{
  fs::create_directories(Folder().parent_path());
  WriteFile(Folder(), R"({"dark":2})");
  auto plugin = MakePlugin();
  // A file where the folder should be gives mode 0, even though it holds a valid preference, and a
  // write leaves it unchanged.
  EXPECT_EQ(plugin->darkMode, 0);
  plugin->WritePreferences(2);
  EXPECT_EQ(ReadFile(Folder()), R"({"dark":2})");
  fs::remove(Folder());
}

// Without a settings folder no file path exists, so nothing lands in the
// root of the drive instead.
TEST(SettingsFolder, FilePathsNeedTheFolder)
{
  EXPECT_EQ(iplug::SettingsFilePath("", "preferences.json"), "");
  // Otherwise the name is joined with a forward slash, even after a backslash-separated folder.
  EXPECT_EQ(iplug::SettingsFilePath("C:\\Users\\u\\AppData\\Local\\TavrelT510", "Warm.fxp"),
            "C:\\Users\\u\\AppData\\Local\\TavrelT510/Warm.fxp");
}

} // namespace
} // namespace tavrel::test
