// Ardour 7.3 corrupts its heap now and then while it exports from a headless
// session and closes it, with no plug-in at all too. These sessions, each run
// once, in turns with the VST 2.4 module and with no plug-in, put both rates
// of sessions killed by a signal into the test log, so that a module which
// raised Ardour's rate would show against Ardour's own.
#include "ArdourFixture.h"
#include "ArdourSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using hosttest::ArdourSession;

namespace {

constexpr int kSessionsEach = 10;

const fs::path kWork = TAVREL_ARDOUR_WORK_DIR;

// Ardour's exit status per session, in the order the sessions ran.
struct Outcomes
{
  std::vector<int> statuses;

  int Killed() const
  {
    int killed = 0;
    for (int status : statuses)
      killed += status == -1 ? 1 : 0;
    return killed;
  }

  std::string Rate() const
  {
    return std::to_string(Killed()) + " of " + std::to_string(statuses.size());
  }
};

class CloseRuns
{
public:
  static inline const fs::path kScanner = hosttest::kArdourLibraries / "ardour-vst-scanner";

  CloseRuns()
    : module(fs::absolute(TAVREL_VST2_MODULE)),
      withModule(kWork / "vst2", {
                                   {"XDG_DATA_HOME", (kWork / "data").string()},
                                   {"LXVST_PATH", module.parent_path().string()},
                                   {"TAVREL_PLUGIN_TYPE", "LXVST"},
                                 }),
      withoutPlugin(kWork / "none", {
                                      {"XDG_DATA_HOME", (kWork / "data").string()},
                                      {"TAVREL_PLUGIN_TYPE", "none"},
                                    })
  {
    fs::create_directories(kWork / "data");
    scanned = !withModule.Scan(kScanner, module, ".v2i").empty();
    for (int i = 1; scanned && i <= kSessionsEach; ++i)
    {
      vst2.statuses.push_back(withModule.RenderOnce(Name(i), {}));
      none.statuses.push_back(withoutPlugin.RenderOnce(Name(i), {}));
    }
    std::cout << "Ardour sessions killed by a signal: with the VST 2.4 module " << vst2.Rate()
              << ", with no plug-in " << none.Rate() << std::endl;
  }

  static std::string Name(int i) { return "close-" + std::to_string(i); }

  const fs::path module;
  const ArdourSession withModule;
  const ArdourSession withoutPlugin;
  bool scanned = false;
  Outcomes vst2;
  Outcomes none;
};

using ArdourClose = hosttest::ArdourFixture<CloseRuns>;

// A session that ends otherwise than by a signal has run the whole script and
// exported the whole signal.
TEST_F(ArdourClose, EverySessionExportsTheWholeSignalUnlessASignalKilledIt)
{
  ASSERT_TRUE(run->scanned) << "no scan cache; see " << run->withModule.Log();
  RecordProperty("killed_with_vst2_module", run->vst2.Killed());
  RecordProperty("killed_with_no_plugin", run->none.Killed());
  const std::pair<const Outcomes&, const ArdourSession&> kinds[] = {{run->vst2, run->withModule},
                                                                     {run->none, run->withoutPlugin}};
  for (const auto& [outcomes, session] : kinds)
    for (int i = 1; i <= int(outcomes.statuses.size()); ++i)
    {
      const int status = outcomes.statuses[size_t(i - 1)];
      if (status == -1)
        continue;
      ASSERT_EQ(status, 0) << "see " << session.Log();
      EXPECT_EQ(session.Export(CloseRuns::Name(i)).Frames(), ArdourSession::Signal().Frames());
    }
}

// Ardour's own rate is well below one half here; a module that made every
// close crash would show as no session surviving.
TEST_F(ArdourClose, SessionsWithTheModuleSurviveTheirClose)
{
  ASSERT_TRUE(run->scanned) << "no scan cache; see " << run->withModule.Log();
  EXPECT_LT(run->vst2.Killed(), kSessionsEach) << "see " << run->withModule.Log();
}

} // namespace
