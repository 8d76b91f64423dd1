// Ardour 7 loads the VST 2.4 module as a Linux VST, renders the generated
// signal through it in a headless session, and must agree with our render
// tool running the VST3 bundle: both deliverables carry the same plug-in.
#include "ArdourFixture.h"
#include "ArdourSession.h"
#include "Levels.h"
#include "RenderComparison.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using hosttest::ArdourSession;

namespace {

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

const fs::path kWork = TAVREL_ARDOUR_WORK_DIR;

// One scan and two Ardour renders, then our own render, shared by the tests.
class ArdourRun
{
public:
  static inline const fs::path kScanner = hosttest::kArdourLibraries / "ardour-vst-scanner";

  ArdourRun()
    : module(fs::absolute(TAVREL_VST2_MODULE)),
      session(kWork, {
                       {"XDG_DATA_HOME", (kWork / "data").string()},
                       {"LXVST_PATH", module.parent_path().string()},
                       {"TAVREL_PLUGIN_TYPE", "LXVST"},
                     })
  {
    // This run also keeps Ardour out of the user's data folder.
    fs::create_directories(kWork / "data");
    scanCache = session.Scan(kScanner, module, ".v2i");

    std::vector<std::string> compression;
    std::vector<std::string> delivered;
    for (const Setting& s : kCompression)
    {
      compression.push_back(hosttest::Assignment(s.name, s.Normalized()));
      delivered.push_back(hosttest::Assignment(s.name, s.Delivered()));
    }
    std::vector<std::string> pluginBypass = compression;
    pluginBypass.push_back("Bypass=1");
    ardourStatus["compressed"] = session.Render("compressed", compression);
    ardourStatus["plugin-bypass"] = session.Render("plugin-bypass", pluginBypass);

    renderStatus = session.RenderWithOurTool(fs::absolute(TAVREL_VST3_BUNDLE), delivered);
  }

  const fs::path module;
  const ArdourSession session;
  std::string scanCache;
  std::map<std::string, int> ardourStatus;
  int renderStatus = -1;
};

using ArdourVst2 = hosttest::ArdourFixture<ArdourRun>;

TEST_F(ArdourVst2, ScannerCachesTheEffect)
{
  ASSERT_FALSE(run->scanCache.empty()) << "no scan cache; see " << run->session.Log();
  EXPECT_NE(run->scanCache.find("name=\"TavrelT510\""), std::string::npos);
  EXPECT_NE(run->scanCache.find("creator=\"Tavrel\""), std::string::npos);
  EXPECT_NE(run->scanCache.find("category=\"Effect\""), std::string::npos);
  EXPECT_NE(run->scanCache.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos);
}

TEST_F(ArdourVst2, PluginBypassRenderEqualsTheInput)
{
  ASSERT_EQ(run->ardourStatus.at("plugin-bypass"), 0) << "see " << run->session.Log();
  hosttest::ExpectSameSamples(run->session.Export("plugin-bypass"), ArdourSession::Signal());
}

TEST_F(ArdourVst2, CompressedRenderMatchesTheVst3RenderWindowByWindow)
{
  ASSERT_EQ(run->ardourStatus.at("compressed"), 0) << "see " << run->session.Log();
  ASSERT_EQ(run->renderStatus, 0) << "see " << run->session.Log();
  EXPECT_NE(run->session.LogText().find("plugin: TavrelT510 by Tavrel"), std::string::npos);
  const render::Audio ardour = run->session.Export("compressed");
  const render::Audio ours = run->session.OurRender();
  ASSERT_EQ(ardour.sampleRate, hosttest::kArdourSampleRate);
  ASSERT_EQ(ardour.Frames(), ours.Frames());
  hosttest::ExpectSameWindowLevels(ardour, ours, hosttest::kArdourSampleRate);
  EXPECT_GT(render::DeepestGainReduction(ardour, ArdourSession::Signal(), hosttest::kWindowFloorDbfs).db, 6.0);
}

} // namespace
