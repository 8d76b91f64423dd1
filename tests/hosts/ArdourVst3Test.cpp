// Ardour 7, a real VST3 host, scans the bundle, loads TavrelT510 into a
// headless session and renders a generated signal through it; the renders
// must agree with our own host's (tools/render) and pass the input through
// while bypassed. The bundle is the build's, or the copy scripts/install
// puts into a user's home.
#include "ArdourFixture.h"
#include "ArdourSession.h"
#include "Installation.h"
#include "Levels.h"
#include "RenderComparison.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using hosttest::ArdourSession;

namespace {

const fs::path kWork = TAVREL_ARDOUR_WORK_DIR;
const fs::path kHome = kWork / "home";

// The build's bundle is named to Ardour by VST3_PATH, as the one link in a
// folder of this test's own: Ardour searches that folder's subfolders too,
// and the build folder's hold other tests' copies of the bundle. An
// installed one Ardour has to find by itself in the home it runs with.
// Either way Ardour looks only in its search path for the bundles its
// scanner has cached.
const fs::path kBundleLink = kWork / "vst3" / "TavrelT510.vst3";

fs::path Bundle() { return TAVREL_ON_INSTALLED_COPIES ? hosttest::InstalledVst3Bundle(kHome) : kBundleLink; }

std::map<std::string, std::string> PluginEnvironment()
{
  if (TAVREL_ON_INSTALLED_COPIES)
    return {{"HOME", kHome.string()}};
  return {{"VST3_PATH", kBundleLink.parent_path().string()}};
}

const std::vector<std::pair<std::string, double>> kCompression = {{"threshold", -20}, {"ratio", 4}, {"analog", 1}};
const char* const kRenders[] = {"compressed", "plugin-bypass", "host-bypass"};

// Ardour keeps a plug-in's parameter values as 32-bit floats, so the plug-in
// receives each normalised value rounded to float: "ratio" 4 arrives as
// 3.9999998807907104. Our host hands over doubles, so it is given the plain
// values that Ardour's delivery amounts to, computed with the plug-in's own
// conversions, and both hosts run the plug-in with the same settings.
std::vector<std::string> SettingsAsArdourDeliversThem(const fs::path& bundle)
{
  const render::Vst3Module module(bundle.string());
  render::Vst3Instance instance(module, 2, hosttest::kArdourSampleRate, hosttest::kArdourBlockSize);
  std::vector<std::string> settings;
  for (const auto& [name, plain] : kCompression)
  {
    const v3_param_id id = instance.ParameterTitled(name).id;
    const float delivered = static_cast<float>(instance.PlainToNormalized(id, plain));
    settings.push_back(hosttest::Assignment(name, instance.NormalizedToPlain(id, delivered)));
  }
  return settings;
}

// One scan and three Ardour renders, then our own render, shared by the tests.
class ArdourRun
{
public:
  static inline const fs::path kScanner = hosttest::kArdourLibraries / "ardour-vst3-scanner";

  ArdourRun()
    : bundle(Bundle()), session(kWork, PluginEnvironment())
  {
    if (TAVREL_ON_INSTALLED_COPIES)
      installStatus = hosttest::InstallForUser(kHome, session.Log());
    else
    {
      fs::create_directories(kBundleLink.parent_path());
      fs::create_directory_symlink(fs::absolute(TAVREL_VST3_BUNDLE), kBundleLink);
    }
    scanCache = session.Scan(kScanner, bundle, ".v3i");

    std::vector<std::string> compression;
    for (const auto& [name, plain] : kCompression)
      compression.push_back(hosttest::Assignment(name, plain));
    std::vector<std::string> pluginBypass = compression;
    pluginBypass.push_back("Bypass=1");
    std::vector<std::string> hostBypass = compression;
    hostBypass.push_back("disable");
    ardourStatus["compressed"] = session.Render("compressed", compression);
    ardourStatus["plugin-bypass"] = session.Render("plugin-bypass", pluginBypass);
    ardourStatus["host-bypass"] = session.Render("host-bypass", hostBypass);

    renderStatus = session.RenderWithOurTool(bundle, SettingsAsArdourDeliversThem(bundle));
  }

  const fs::path bundle;
  const ArdourSession session;
  int installStatus = 0;
  std::string scanCache;
  std::map<std::string, int> ardourStatus;
  int renderStatus = -1;
};

using ArdourVst3 = hosttest::ArdourFixture<ArdourRun>;

TEST_F(ArdourVst3, ScannerCachesTheBundleClass)
{
  ASSERT_EQ(run->installStatus, 0) << "see " << run->session.Log();
  ASSERT_FALSE(run->scanCache.empty()) << "no scan cache; see " << run->session.Log();
  EXPECT_NE(run->scanCache.find("TavrelT510"), std::string::npos);
  EXPECT_NE(run->scanCache.find("Fx|Dynamics"), std::string::npos);
}

TEST_F(ArdourVst3, SessionsInstantiateThePluginAndExportEveryRender)
{
  for (const char* name : kRenders)
  {
    SCOPED_TRACE(name);
    ASSERT_EQ(run->ardourStatus.at(name), 0) << "see " << run->session.Log();
    const render::Audio audio = run->session.Export(name);
    EXPECT_EQ(audio.sampleRate, hosttest::kArdourSampleRate);
    EXPECT_EQ(audio.channels.size(), 2u);
    EXPECT_EQ(audio.Frames(), ArdourSession::Signal().Frames());
  }
  EXPECT_NE(run->session.LogText().find("plugin: TavrelT510 by Tavrel"), std::string::npos);
}

// Both bypassed renders carry the compression settings, so an output equal to
// the input shows that the bypass took effect.
TEST_F(ArdourVst3, BypassedRendersEqualTheInput)
{
  for (const char* name : {"plugin-bypass", "host-bypass"})
  {
    SCOPED_TRACE(name);
    ASSERT_EQ(run->ardourStatus.at(name), 0) << "see " << run->session.Log();
    hosttest::ExpectSameSamples(run->session.Export(name), ArdourSession::Signal());
  }
}

TEST_F(ArdourVst3, CompressedRenderMatchesOurHostWindowByWindow)
{
  ASSERT_EQ(run->ardourStatus.at("compressed"), 0) << "see " << run->session.Log();
  ASSERT_EQ(run->renderStatus, 0) << "see " << run->session.Log();
  const render::Audio ardour = run->session.Export("compressed");
  const render::Audio ours = run->session.OurRender();
  ASSERT_EQ(ardour.Frames(), ours.Frames());
  hosttest::ExpectSameWindowLevels(ardour, ours, hosttest::kArdourSampleRate);

  // The loudest step (-3 dBFS peaks) comes out well below the input, so the
  // comparison above is not between two copies of the input.
  EXPECT_GT(render::DeepestGainReduction(ardour, ArdourSession::Signal(), hosttest::kWindowFloorDbfs).db, 6.0);
}

} // namespace
