// tools/render drives the built bundle through the binary interface: the
// parameters it sets by title reach the plug-in, mono files get mono buses,
// the host bypass passes the input through, and faults end in a failure.
#include "Levels.h"
#include "Subprocess.h"
#include "TestSignal.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test renders in a folder of its own, so that they can run in parallel.
class RenderTool : public ::testing::Test
{
protected:
  void SetUp() override
  {
    work = fs::path(TAVREL_RENDER_TEST_WORK_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(work);
    fs::create_directories(work);
    render::Audio mono = hosttest::HostTestSignal(44100);
    mono.channels.resize(1);
    render::WriteFloatWav((work / "mono.wav").string(), mono);
  }

  const fs::path& Work() const { return work; }

  int Render(const std::string& output, std::vector<std::string> options)
  {
    std::vector<std::string> argv = {TAVREL_RENDER_TOOL, "--plugin", TAVREL_VST3_BUNDLE,
                                     "--in", (Work() / "mono.wav").string(), "--out", (Work() / output).string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return hosttest::RunProgram(argv, {}, (Work() / (output + ".log")).string());
  }

  std::string Log(const std::string& output)
  {
    std::ifstream file(Work() / (output + ".log"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  render::Audio Input() const { return render::ReadAudioFile((Work() / "mono.wav").string()); }
  render::Audio Output(const std::string& output) const { return render::ReadAudioFile((Work() / output).string()); }

private:
  fs::path work;
};

TEST_F(RenderTool, SettingsByTitleCompressAMonoFile)
{
  ASSERT_EQ(Render("compressed.wav", {"--block", "100", "--set", "threshold=-20", "--set", "ratio=4"}), 0)
    << Log("compressed.wav");
  ASSERT_EQ(Render("uncompressed.wav",
                   {"--block", "100", "--set", "threshold=-20", "--set", "ratio=4", "--set", "comp. in=0"}),
            0)
    << Log("uncompressed.wav");
  const render::Audio compressed = Output("compressed.wav");
  ASSERT_EQ(compressed.channels.size(), 1u);
  ASSERT_EQ(compressed.Frames(), Input().Frames());

  // -3 dBFS peaks against a -20 dB threshold at ratio 4; with "comp. in"
  // off the same settings leave the level alone.
  EXPECT_GT(render::DeepestGainReduction(compressed, Output("uncompressed.wav"), -60).db, 6.0);
  EXPECT_NE(Log("compressed.wav").find("deepest gain reduction: "), std::string::npos);
}

TEST_F(RenderTool, HostBypassPassesTheInputThrough)
{
  ASSERT_EQ(Render("bypassed.wav", {"--bypass", "--set", "threshold=-40", "--transport-running=off"}), 0)
    << Log("bypassed.wav");
  EXPECT_EQ(Output("bypassed.wav").channels, Input().channels);
}

TEST_F(RenderTool, UnknownParameterFailsAndListsTheTitles)
{
  EXPECT_EQ(Render("unknown.wav", {"--set", "thresh=-20"}), 1);
  EXPECT_NE(Log("unknown.wav").find("no parameter \"thresh\""), std::string::npos);
  EXPECT_NE(Log("unknown.wav").find("\"Dry/Wet\""), std::string::npos);
  EXPECT_EQ(Render("bad-option.wav", {"--block", "0"}), 2);
}

} // namespace
