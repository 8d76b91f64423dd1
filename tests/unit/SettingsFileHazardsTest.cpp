// What the settings folder may hold besides the files the plug-in wrote, and
// what may happen to a save on the way to the disk: FIFOs, devices, folders
// and huge files where a preset or the preferences file is expected, a disk
// that fills up, a reader in the middle of a save, and symbolic links.
#include "PluginFixture.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

fs::path Folder() { return SettingsFolder(); }
// Beside the settings folder, inside the test's own data folder.
fs::path Outside() { return Folder().parent_path(); }

std::set<std::string> FolderEntries()
{
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder()))
    names.insert(entry.path().filename().string());
  return names;
}

// A program file of a threshold other than the default.
std::string ProgramFileWithThreshold(double threshold)
{
  const std::string path = (Outside() / "source.fxp").string();
  CountingPlugin writer;
  writer.GetParam(kParamThreshold)->Set(threshold);
  EXPECT_TRUE(writer.WriteProgramFile(path));
  const std::string bytes = ReadBytes(path);
  fs::remove(path);
  return bytes;
}

// Valid bytes followed by a hole up to the size: the file is as large as a
// real one to every reader but takes no room on the disk.
void MakeHugeFile(const fs::path& path, const std::string& start, uintmax_t size)
{
  WriteBytes(path.string(), start);
  fs::resize_file(path, size);
}

// What an entry is, without following a link: its type, and its size when
// it is a regular file.
std::pair<fs::file_type, uintmax_t> Kind(const fs::path& path)
{
  const fs::file_status status = fs::symlink_status(path);
  return {status.type(), status.type() == fs::file_type::regular ? fs::file_size(path) : 0};
}

struct Hazard
{
  const char* what;
  std::function<void(const fs::path&)> make;
};

// Entries that a reader must refuse at once, without waiting for a writer
// and without reading them.
std::vector<Hazard> Unreadable(const std::string& validStart)
{
  const fs::path fifoOutside = Outside() / "outside-fifo";
  return {
    {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    {"link to a FIFO outside the folder",
     [fifoOutside](const fs::path& p) {
       fs::remove(fifoOutside);
       ASSERT_EQ(mkfifo(fifoOutside.c_str(), 0600), 0);
       fs::create_symlink(fifoOutside, p);
     }},
    {"link to a character device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    {"valid start, 200 MB long", [validStart](const fs::path& p) { MakeHugeFile(p, validStart, 200'000'000); }},
    {"valid start, 1.5 GB long", [validStart](const fs::path& p) { MakeHugeFile(p, validStart, 1'500'000'000); }},
  };
}

TEST(SettingsFiles, CreationRefusesAPreferencesFileItCannotSafelyRead)
{
  auto hazards = Unreadable(R"({"dark":2})");
  hazards.push_back({"valid document and 1 MiB of blanks",
                     [](const fs::path& p) { WriteBytes(p.string(), R"({"dark":2})" + std::string(1 << 20, ' ')); }});
  const fs::path file = Folder() / "preferences.json";
  for (const Hazard& hazard : hazards)
  {
    SCOPED_TRACE(hazard.what);
    fs::create_directories(Folder());
    hazard.make(file);
    const auto before = Kind(file);
    EXPECT_EQ(MakePlugin()->darkMode, 0);
    EXPECT_EQ(Kind(file), before);
    fs::remove_all(file);
  }
}

TEST(SettingsFiles, LoadRefusesAPresetItCannotSafelyReadAndChangesNothing)
{
  const fs::path file = Folder() / "hazard.fxp";
  for (const Hazard& hazard : Unreadable(ProgramFileWithThreshold(-20.0)))
  {
    SCOPED_TRACE(hazard.what);
    CountingPlugin plugin;
    hazard.make(file);
    const auto before = Kind(file);
    plugin.LoadUserPreset("hazard");
    EXPECT_EQ(plugin.GetParam(kParamThreshold)->Value(), 0.0);
    EXPECT_EQ(plugin.changeCounts, decltype(plugin.changeCounts){});
    EXPECT_EQ(Kind(file), before);
    fs::remove_all(file);
  }
}

// Writes beyond a few bytes fail with EFBIG while it lives, as they fail with
// ENOSPC on a full disk; SIGXFSZ, which would end the process, is ignored.
class FileSizeLimit
{
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    getrlimit(RLIMIT_FSIZE, &mOld);
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = mOld;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }

private:
  rlimit mOld{};
  void (*mOldHandler)(int) = SIG_DFL;
};

TEST(SettingsFiles, SaveThatCannotFinishKeepsTheOldFileAndIsReported)
{
  struct Case
  {
    const char* what;
    std::function<void(CountingPlugin&)> save;
    std::string file;
    rlim_t limit; // below the file's size, and room for what is printed
    std::string printed;
  };
  const Case cases[] = {
    {"preset saved again", [](CountingPlugin& p) { p.SaveUserPreset("Warm"); }, "Warm.fxp", 40, "Error 27 \n"},
    {"new preset", [](CountingPlugin& p) { p.SaveUserPreset("Fresh"); }, "Fresh.fxp", 40, "Error 27 \n"},
    {"preferences", [](CountingPlugin& p) { p.WritePreferences(2); }, "preferences.json", 4, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    fs::remove_all(Folder());
    CountingPlugin plugin;
    plugin.GetParam(kParamThreshold)->Set(-20.0);
    plugin.SaveUserPreset("Warm");
    WriteBytes(SettingsFolder() + "/preferences.json", R"({"dark":1})");
    const std::set<std::string> entries = FolderEntries();
    const std::string old = fs::exists(Folder() / c.file) ? ReadBytes(SettingsFolder() + "/" + c.file) : "";
    const auto listed = plugin.userPresetNames;

    plugin.GetParam(kParamThreshold)->Set(-30.0);
    testing::internal::CaptureStdout();
    {
      const FileSizeLimit limit(c.limit);
      c.save(plugin);
      std::fflush(stdout);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(FolderEntries(), entries);
    if (!old.empty())
    {
      EXPECT_EQ(ReadBytes(SettingsFolder() + "/" + c.file), old);
    }
    EXPECT_EQ(plugin.userPresetNames, listed);
  }
}

TEST(SettingsFiles, ReaderDuringHundredsOfSavesSeesOnlyWholeFiles)
{
  constexpr double kThresholds[2] = {-20.0, -7.25};
  const std::string path = SettingsFolder() + "/Race.fxp";
  CountingPlugin saver;
  std::string versions[2];
  for (int i = 0; i < 2; ++i)
  {
    saver.GetParam(kParamThreshold)->Set(kThresholds[i]);
    saver.SaveUserPreset("Race");
    versions[i] = ReadBytes(path);
  }
  ASSERT_NE(versions[0], versions[1]);

  std::atomic<bool> saving{true};
  std::atomic<int> reads{0};
  int partial = 0;
  int failedLoads = 0;
  int strayValues = 0;
  std::thread reader([&] {
    CountingPlugin other;
    while (saving)
    {
      const std::string bytes = ReadBytes(path);
      partial += bytes != versions[0] && bytes != versions[1];
      failedLoads += !other.ReadProgramFile(path);
      const double threshold = other.GetParam(kParamThreshold)->Value();
      strayValues += threshold != kThresholds[0] && threshold != kThresholds[1];
      ++reads;
    }
  });
  while (reads == 0)
    std::this_thread::yield();
  for (int i = 0; i < 300; ++i)
  {
    saver.GetParam(kParamThreshold)->Set(kThresholds[i % 2]);
    saver.SaveUserPreset("Race");
  }
  saving = false;
  reader.join();

  EXPECT_EQ(partial, 0);
  EXPECT_EQ(failedLoads, 0);
  EXPECT_EQ(strayValues, 0);
  EXPECT_EQ(FolderEntries().count("Race.fxp"), 1u);
  RecordProperty("reads", reads.load());
}

TEST(SettingsFiles, LinkInTheFolderIsReplacedAndItsTargetLeftAlone)
{
  struct Case
  {
    const char* what;
    std::string file;
    std::function<void(CountingPlugin&)> save;
    std::string savedStart;
  };
  const Case files[] = {
    {"preset", "Warm.fxp", [](CountingPlugin& p) { p.SaveUserPreset("Warm"); }, "CcnK"},
    {"preferences", "preferences.json", [](CountingPlugin& p) { p.WritePreferences(2); }, R"({"dark":2})"},
  };
  for (const Case& c : files)
  {
    for (const bool targetExists : {true, false})
    {
      SCOPED_TRACE(std::string(c.what) + (targetExists ? ", link to a file" : ", dangling link"));
      CountingPlugin plugin;
      const fs::path target = Outside() / "target";
      const fs::path link = Folder() / c.file;
      fs::remove(target);
      fs::remove(link);
      if (targetExists)
        WriteBytes(target.string(), "not the plug-in's");
      fs::create_symlink(target, link);

      c.save(plugin);
      EXPECT_EQ(fs::exists(target), targetExists);
      if (targetExists)
      {
        EXPECT_EQ(ReadBytes(target.string()), "not the plug-in's");
      }
      EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::regular);
      EXPECT_EQ(ReadBytes(link.string()).substr(0, c.savedStart.size()), c.savedStart);
      fs::remove(link);
    }
  }
}

} // namespace
} // namespace tavrel::test
