#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Every test process gets its own settings folder, so nothing touches the
// user's real one and tests never see each other's files.
class SettingsFolderEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-test-XXXXXX").string();
    mDir = mkdtemp(pattern.data());
    setenv("XDG_DATA_HOME", mDir.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

private:
  std::string mDir;
};

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SettingsFolderEnvironment);
  return RUN_ALL_TESTS();
}
