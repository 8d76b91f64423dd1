// Ardour 7, a real VST3 host, scans the bundle, loads TavrelT510 into a
// headless session and renders a generated signal through it; the renders
// must agree with our own host's (tools/render) and pass the input through
// while bypassed.
#include "Levels.h"
#include "Subprocess.h"
#include "TestSignal.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

const fs::path kArdourLua = "/usr/bin/ardour7-lua";
const fs::path kArdourLibraries = "/usr/lib/ardour7";
const fs::path kScanner = kArdourLibraries / "ardour-vst3-scanner";
const fs::path kScripts = TAVREL_ARDOUR_SCRIPTS_DIR;
constexpr double kSampleRate = 44100;
// Ardour's dummy backend at any other buffer size than its default of 1024
// corrupts memory in Ardour 7.3's export far more often.
constexpr int kBlockSize = 1024;
const std::vector<std::pair<std::string, double>> kCompression = {{"threshold", -20}, {"ratio", 4}, {"analog", 1}};
const char* const kRenders[] = {"compressed", "plugin-bypass", "host-bypass"};

// The two hosts' instances draw their analog component tolerances from the
// C library generator of different processes, so their high-pass corners
// differ by up to 0.95 Hz (2.55 to 3.5 Hz). At 220 Hz and up that changes
// the level by less than 0.005 dB but shifts the phase by up to 0.016 rad,
// so the samples differ by about 1 % while the level of each 10 ms window
// stays within about 0.01 dB (measured: 0.012 dB at most). 0.05 dB leaves
// room for the detector and the saturator seeing those slightly different
// waveforms, and is far below what a setting that did not arrive would move.
constexpr double kWindowRmsToleranceDb = 0.05;
// Below this a window holds only the plug-in's hiss.
constexpr double kWindowFloorDbfs = -60.0;

std::string Assignment(const std::string& name, double value)
{
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  return name + "=" + std::string(digits, end);
}

// Ardour keeps a plug-in's parameter values as 32-bit floats, so the plug-in
// receives each normalised value rounded to float: "ratio" 4 arrives as
// 3.9999998807907104. Our host hands over doubles, so it is given the plain
// values that Ardour's delivery amounts to, computed with the plug-in's own
// conversions, and both hosts run the plug-in with the same settings.
std::vector<std::string> SettingsAsArdourDeliversThem(const fs::path& bundle)
{
  const render::Vst3Module module(bundle.string());
  render::Vst3Instance instance(module, 2, kSampleRate, kBlockSize);
  std::vector<std::string> settings;
  for (const auto& [name, plain] : kCompression)
  {
    const v3_param_id id = instance.ParameterTitled(name).id;
    const float delivered = static_cast<float>(instance.PlainToNormalized(id, plain));
    settings.push_back(Assignment(name, instance.NormalizedToPlain(id, delivered)));
  }
  return settings;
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

// One scan and three Ardour renders, then our own render, shared by the tests.
class ArdourRun
{
public:
  ArdourRun() : work(TAVREL_HOST_TEST_WORK_DIR), exports(work / "exports"), log(work / "log.txt")
  {
    const fs::path bundle = fs::absolute(TAVREL_VST3_BUNDLE);
    PrepareFolders();
    environment = {
      {"XDG_CONFIG_HOME", (work / "config").string()},
      {"XDG_CACHE_HOME", (work / "cache").string()},
      {"VST3_PATH", bundle.parent_path().string()},
    };
    Scan(bundle);

    std::vector<std::string> compression;
    for (const auto& [name, plain] : kCompression)
      compression.push_back(Assignment(name, plain));
    std::vector<std::string> pluginBypass = compression;
    pluginBypass.push_back("Bypass=1");
    std::vector<std::string> hostBypass = compression;
    hostBypass.push_back("disable");
    ardourStatus["compressed"] = RenderInArdour("compressed", compression);
    ardourStatus["plugin-bypass"] = RenderInArdour("plugin-bypass", pluginBypass);
    ardourStatus["host-bypass"] = RenderInArdour("host-bypass", hostBypass);

    RenderOurselves(bundle);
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
    fs::create_directories(exports);
    fs::copy_file(kScripts / "test-signal.lua", config / "scripts" / "test-signal.lua");
    fs::copy_file(kScripts / "float32.format", config / "export" / "float32.format");
    fs::copy_file(kScripts / "float32.preset", config / "export" / "float32.preset");
  }

  // The scanner exits 0 whatever happens; only its cache file tells.
  void Scan(const fs::path& bundle)
  {
    std::map<std::string, std::string> scannerEnvironment = environment;
    scannerEnvironment["LD_LIBRARY_PATH"] = kArdourLibraries.string();
    hosttest::RunProgram({kScanner.string(), "-f", "-q", bundle.string()}, scannerEnvironment, log.string());
    const fs::path cache = work / "cache" / "ardour7" / "vst";
    if (fs::is_directory(cache))
      for (const auto& entry : fs::directory_iterator(cache))
        if (entry.path().extension() == ".v3i")
          scanCache = ReadText(entry.path());
  }

  // Ardour 7.3 now and then corrupts its heap while it exports from a
  // headless session (it dies inside PortExportChannel, ExportGraphBuilder or
  // at session close, with its own plug-ins too), so a session killed by a
  // signal is run again; a script that fails is not.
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

  void RenderOurselves(const fs::path& bundle)
  {
    render::WriteFloatWav((work / "signal.wav").string(), HostSignal());
    std::vector<std::string> argv = {TAVREL_RENDER_TOOL, "--plugin", bundle.string(),
                                     "--in", (work / "signal.wav").string(),
                                     "--out", (work / "render.wav").string(),
                                     "--block", std::to_string(kBlockSize)};
    for (const auto& setting : SettingsAsArdourDeliversThem(bundle))
    {
      argv.push_back("--set");
      argv.push_back(setting);
    }
    renderStatus = hosttest::RunProgram(argv, {}, log.string());
  }

  std::map<std::string, std::string> environment;
};

class ArdourVst3 : public ::testing::Test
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

  static void ExpectSameSamples(const render::Audio& actual, const render::Audio& expected)
  {
    ASSERT_EQ(actual.channels.size(), expected.channels.size());
    ASSERT_EQ(actual.Frames(), expected.Frames());
    for (size_t ch = 0; ch < expected.channels.size(); ++ch)
    {
      size_t differing = 0;
      for (size_t i = 0; i < expected.Frames(); ++i)
        differing += actual.channels[ch][i] != expected.channels[ch][i];
      EXPECT_EQ(differing, 0u) << "channel " << ch;
    }
  }

  static inline ArdourRun* run = nullptr;
};

TEST_F(ArdourVst3, ScannerCachesTheBundleClass)
{
  ASSERT_FALSE(run->scanCache.empty()) << "no scan cache; see " << run->log;
  EXPECT_NE(run->scanCache.find("TavrelT510"), std::string::npos);
  EXPECT_NE(run->scanCache.find("Fx|Dynamics"), std::string::npos);
}

TEST_F(ArdourVst3, SessionsInstantiateThePluginAndExportEveryRender)
{
  for (const char* name : kRenders)
  {
    SCOPED_TRACE(name);
    ASSERT_EQ(run->ardourStatus.at(name), 0) << "see " << run->log;
    const render::Audio audio = run->Export(name);
    EXPECT_EQ(audio.sampleRate, kSampleRate);
    EXPECT_EQ(audio.channels.size(), 2u);
    EXPECT_EQ(audio.Frames(), HostSignal().Frames());
  }
  EXPECT_NE(ReadText(run->log).find("plugin: TavrelT510 by Tavrel"), std::string::npos);
}

// Both bypassed renders carry the compression settings, so an output equal to
// the input shows that the bypass took effect.
TEST_F(ArdourVst3, BypassedRendersEqualTheInput)
{
  for (const char* name : {"plugin-bypass", "host-bypass"})
  {
    SCOPED_TRACE(name);
    ASSERT_EQ(run->ardourStatus.at(name), 0) << "see " << run->log;
    ExpectSameSamples(run->Export(name), HostSignal());
  }
}

TEST_F(ArdourVst3, CompressedRenderMatchesOurHostWindowByWindow)
{
  ASSERT_EQ(run->ardourStatus.at("compressed"), 0) << "see " << run->log;
  ASSERT_EQ(run->renderStatus, 0) << "see " << run->log;
  const render::Audio ardour = run->Export("compressed");
  const render::Audio ours = render::ReadAudioFile((run->work / "render.wav").string());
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

  // The loudest step (-3 dBFS peaks) comes out well below the input, so the
  // comparison above is not between two copies of the input.
  EXPECT_GT(render::DeepestGainReduction(ardour, HostSignal(), kWindowFloorDbfs).db, 6.0);
}

} // namespace
