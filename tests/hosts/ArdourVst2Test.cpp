// Ardour 7 loads the VST 2.4 module as a Linux VST, renders the generated
// signal through it in a headless session, and must agree with our render
// tool running the VST3 bundle: both deliverables carry the same plug-in.
#include "Levels.h"
#include "Subprocess.h"
#include "TestSignal.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kArdourLua = "/usr/bin/ardour7-lua";
const fs::path kArdourLibraries = "/usr/lib/ardour7";
const fs::path kScanner = kArdourLibraries / "ardour-vst-scanner";
const fs::path kScripts = TAVREL_ARDOUR_SCRIPTS_DIR;
constexpr double kSampleRate = 44100;
// Ardour's dummy backend corrupts memory in Ardour 7.3's export less often
// at its default buffer size.
constexpr int kBlockSize = 1024;

// A VST 2.4 host knows only normalised values; the plug-in maps all of them
// linearly over the parameter's range.
struct Setting
{
  const char* name;
  double min;
  double max;
  double plain;

  // What Ardour hands to the plug-in: the normalised value as a float.
  float Normalized() const { return float((plain - min) / (max - min)); }
  // The plain value the plug-in makes of it.
  double Delivered() const { return min + (max - min) * double(Normalized()); }
};

const Setting kCompression[] = {{"threshold", -60, 0, -20}, {"ratio", 1, 20, 4}, {"analog", 0, 1, 1}};

// Samples differ slightly between two processes (each instance draws its
// analog component tolerances from its own process's generator); the level
// of each 10 ms window stays within a few hundredths of a dB.
constexpr double kWindowRmsToleranceDb = 0.05;
constexpr double kWindowFloorDbfs = -60.0;

std::string Assignment(const std::string& name, double value)
{
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  return name + "=" + std::string(digits, end);
}

std::string ReadText(const fs::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

const render::Audio& HostSignal()
{
  static const render::Audio signal = hosttest::HostTestSignal(kSampleRate);
  return signal;
}

// One scan and two Ardour renders, then our own render, shared by the tests.
class ArdourRun
{
public:
  ArdourRun() : work(TAVREL_VST2_HOST_TEST_WORK_DIR), exports(work / "exports"), log(work / "log.txt")
  {
    const fs::path module = fs::absolute(TAVREL_VST2_MODULE);
    PrepareFolders();
    environment = {
      {"XDG_CONFIG_HOME", (work / "config").string()},
      {"XDG_CACHE_HOME", (work / "cache").string()},
      {"XDG_DATA_HOME", (work / "data").string()},
      {"LXVST_PATH", module.parent_path().string()},
      {"TAVREL_PLUGIN_TYPE", "LXVST"},
    };
    Scan(module);

    std::vector<std::string> compression;
    for (const Setting& s : kCompression)
      compression.push_back(Assignment(s.name, s.Normalized()));
    std::vector<std::string> pluginBypass = compression;
    pluginBypass.push_back("Bypass=1");
    ardourStatus["compressed"] = RenderInArdour("compressed", compression);
    ardourStatus["plugin-bypass"] = RenderInArdour("plugin-bypass", pluginBypass);

    RenderOurselves();
  }

  render::Audio Export(const std::string& name) const
  {
    return render::ReadAudioFile((exports / (name + ".wav")).string());
  }

  const fs::path work;
  const fs::path exports;
  const fs::path log;
  std::string scanCache;
  std::map<std::string, int> ardourStatus;
  int renderStatus = -1;

private:
  void PrepareFolders()
  {
    fs::remove_all(work);
    const fs::path config = work / "config" / "ardour7";
    fs::create_directories(config / "scripts");
    fs::create_directories(config / "export");
    fs::create_directories(work / "cache");
    fs::create_directories(work / "data");
    fs::create_directories(exports);
    fs::copy_file(kScripts / "test-signal.lua", config / "scripts" / "test-signal.lua");
    fs::copy_file(kScripts / "float32.format", config / "export" / "float32.format");
    fs::copy_file(kScripts / "float32.preset", config / "export" / "float32.preset");
  }

  // The scanner loads the module in a process of its own; only its cache
  // file tells what it found.
  void Scan(const fs::path& module)
  {
    std::map<std::string, std::string> scannerEnvironment = environment;
    scannerEnvironment["LD_LIBRARY_PATH"] = kArdourLibraries.string();
    hosttest::RunProgram({kScanner.string(), "-f", "-q", module.string()}, scannerEnvironment, log.string());
    const fs::path cache = work / "cache" / "ardour7" / "vst";
    if (fs::is_directory(cache))
      for (const auto& entry : fs::directory_iterator(cache))
        if (entry.path().extension() == ".v2i")
          scanCache = ReadText(entry.path());
  }

  // Ardour 7.3 now and then corrupts its heap while it exports from a
  // headless session, whatever the plug-in, so a session killed by a signal
  // is run again; a script that fails is not.
  int RenderInArdour(const std::string& name, const std::vector<std::string>& settings)
  {
    constexpr int kAttempts = 5;
    int status = -1;
    for (int attempt = 1; attempt <= kAttempts && status == -1; ++attempt)
    {
      const fs::path session = work / ("session-" + name + "-" + std::to_string(attempt));
      std::vector<std::string> argv = {kArdourLua.string(), "--", (kScripts / "render-session.lua").string(),
                                       session.string(), exports.string(), name,
                                       std::to_string(HostSignal().Frames()), std::to_string(kBlockSize)};
      argv.insert(argv.end(), settings.begin(), settings.end());
      status = hosttest::RunProgram(argv, environment, log.string());
    }
    return status;
  }

  void RenderOurselves()
  {
    render::WriteFloatWav((work / "signal.wav").string(), HostSignal());
    std::vector<std::string> argv = {TAVREL_RENDER_TOOL, "--plugin", fs::absolute(TAVREL_VST3_BUNDLE).string(),
                                     "--in", (work / "signal.wav").string(),
                                     "--out", (work / "render.wav").string(),
                                     "--block", std::to_string(kBlockSize)};
    for (const Setting& s : kCompression)
    {
      argv.push_back("--set");
      argv.push_back(Assignment(s.name, s.Delivered()));
    }
    renderStatus = hosttest::RunProgram(argv, {}, log.string());
  }

  std::map<std::string, std::string> environment;
};

class ArdourVst2 : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    if (fs::exists(kArdourLua) && fs::exists(kScanner))
      run = new ArdourRun;
  }

  static void TearDownTestSuite()
  {
    delete run;
    run = nullptr;
  }

  void SetUp() override
  {
    if (!run)
      GTEST_SKIP() << "Ardour 7 (ardour7-lua) is not installed";
  }

  static inline ArdourRun* run = nullptr;
};

TEST_F(ArdourVst2, ScannerCachesTheEffect)
{
  ASSERT_FALSE(run->scanCache.empty()) << "no scan cache; see " << run->log;
  EXPECT_NE(run->scanCache.find("name=\"TavrelT510\""), std::string::npos);
  EXPECT_NE(run->scanCache.find("creator=\"Tavrel\""), std::string::npos);
  EXPECT_NE(run->scanCache.find("category=\"Effect\""), std::string::npos);
  EXPECT_NE(run->scanCache.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos);
}

TEST_F(ArdourVst2, PluginBypassRenderEqualsTheInput)
{
  ASSERT_EQ(run->ardourStatus.at("plugin-bypass"), 0) << "see " << run->log;
  const render::Audio ardour = run->Export("plugin-bypass");
  const render::Audio& input = HostSignal();
  ASSERT_EQ(ardour.channels.size(), input.channels.size());
  ASSERT_EQ(ardour.Frames(), input.Frames());
  for (size_t ch = 0; ch < input.channels.size(); ++ch)
  {
    size_t differing = 0;
    for (size_t i = 0; i < input.Frames(); ++i)
      differing += ardour.channels[ch][i] != input.channels[ch][i];
    EXPECT_EQ(differing, 0u) << "channel " << ch;
  }
}

TEST_F(ArdourVst2, CompressedRenderMatchesTheVst3RenderWindowByWindow)
{
  ASSERT_EQ(run->ardourStatus.at("compressed"), 0) << "see " << run->log;
  ASSERT_EQ(run->renderStatus, 0) << "see " << run->log;
  EXPECT_NE(ReadText(run->log).find("plugin: TavrelT510 by Tavrel"), std::string::npos);
  const render::Audio ardour = run->Export("compressed");
  const render::Audio ours = render::ReadAudioFile((run->work / "render.wav").string());
  ASSERT_EQ(ardour.sampleRate, kSampleRate);
  ASSERT_EQ(ardour.Frames(), ours.Frames());

  const size_t window = static_cast<size_t>(kSampleRate / 100);
  const std::vector<double> ardourLevels = render::WindowRmsDbfs(ardour, window);
  const std::vector<double> ourLevels = render::WindowRmsDbfs(ours, window);
  size_t compared = 0;
  for (size_t i = 0; i < ourLevels.size(); ++i)
  {
    if (ourLevels[i] < kWindowFloorDbfs)
      continue;
    ++compared;
    EXPECT_NEAR(ardourLevels[i], ourLevels[i], kWindowRmsToleranceDb) << "window at " << i * 10 << " ms";
  }
  EXPECT_GT(compared, ourLevels.size() / 2);
  EXPECT_GT(render::DeepestGainReduction(ardour, HostSignal(), kWindowFloorDbfs).db, 6.0);
}

} // namespace
