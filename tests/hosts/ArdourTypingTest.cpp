// Ardour 7's GUI as a user meets the editor there: the plug-in's window
// shows the page; a click into the Save Preset dialog's name field takes
// the keyboard, so a name with spaces and letters that are Ardour's
// shortcuts (space rolls the transport, "a" and "l" have their own uses)
// arrives whole and Ardour's transport stays put; a click outside the page
// gives the keyboard back to Ardour, whose Ctrl+S then saves the session.
// Ardour runs on the private X server of this test program without a
// window manager, so the test offers the plug-in's window the focus as one
// would; input comes from xdotool. For the VST3 bundle and the VST 2.4
// module, each in a session and work folder of its own.
#include "ArdourGuiSession.h"
#include "ArdourSession.h"
#include "Eventually.h"
#include "PageDialogs.h"
#include "PageLandmarks.h"
#include "TextFile.h"
#include "X11Desktop.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hosttest::ArdourGuiSession;
using hosttest::ReadText;

namespace {

const fs::path kWork = TAVREL_ARDOUR_WORK_DIR;

// Long enough for Ardour's start on a loaded machine, where a core may
// stall for over a minute; nothing here measures speed.
constexpr auto kPatience = 300s;

// Points of the page at its opening size.
constexpr int kSaveX = 317, kSaveY = 565;           // the SAVE button
constexpr int kTitleX = 150, kTitleY = 59;          // Save Preset's title
// A bare stretch of the toolbar Ardour puts above a plug-in's editor.
constexpr int kToolbarX = 250;

constexpr const char* kTypedName = "Drums Bus 2 x al";

// Each format's files are copied into a folder of the work folder's own,
// the only one Ardour searches for plug-ins, so that its start neither
// walks the build folder nor meets other plug-ins installed here.
struct Format
{
  std::string pluginType;
  // How the plug-in window's title names the format.
  std::string titleTag;
  fs::path scanner;
  // What is copied, and what of the copy the scanner is given.
  fs::path source;
  fs::path plugin;
  // The variable that names Ardour's search path for the format.
  std::string searchPath;
};

Format FormatNamed(const std::string& name)
{
  if (name == "VST3")
    return {"VST3", "VST3", hosttest::kArdourLibraries / "ardour-vst3-scanner", fs::absolute(TAVREL_VST3_BUNDLE),
            fs::path(TAVREL_VST3_BUNDLE).filename(), "VST3_PATH"};
  const fs::path module = fs::absolute(TAVREL_VST2_MODULE);
  return {"LXVST", "VST", hosttest::kArdourLibraries / "ardour-vst-scanner", module.parent_path(), module.filename(),
          "LXVST_PATH"};
}

// Ardour's scanner stamps its cache in whole seconds and takes a module
// newer than its cache for one that changed since, and skips it; a copy
// made the moment before the scan would be.
void CopyKeepingTimes(const fs::path& source, const fs::path& target)
{
  fs::copy(source, target, fs::copy_options::recursive);
  fs::last_write_time(target, fs::last_write_time(source));
  for (const auto& entry : fs::recursive_directory_iterator(source))
    fs::last_write_time(target / fs::relative(entry.path(), source), entry.last_write_time());
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience)
{
  return hosttest::Eventually(condition, patience);
}

std::set<std::string> FilesIn(const fs::path& folder)
{
  std::set<std::string> names;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      names.insert(entry.path().filename().string());
  return names;
}

std::string Hex(unsigned long window)
{
  std::ostringstream text;
  text << "0x" << std::hex << window;
  return text.str();
}

class ArdourTyping : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    format = FormatNamed(GetParam());
    if (!ArdourGuiSession::Installed(format.scanner) || !fs::exists(hosttest::kXdotool))
      GTEST_SKIP() << "Ardour 7's GUI, ardour7-lua, " << format.scanner << " or xdotool is not installed";
    const fs::path plugins = kWork / GetParam() / "plugins";
    ardour = std::make_unique<ArdourGuiSession>(kWork / GetParam(),
                                                std::map<std::string, std::string>{{format.searchPath, plugins}});
    fs::create_directories(plugins);
    CopyKeepingTimes(format.source, format.pluginType == "VST3" ? plugins / format.plugin : plugins);
    format.plugin = plugins / format.plugin;
  }

  // Runs xdotool with these arguments; what it prints goes to Ardour's log.
  void Xdotool(const std::vector<std::string>& arguments)
  {
    ASSERT_TRUE(hosttest::RunXdotool(arguments, ardour->Log())) << "xdotool failed; see " << ardour->Log();
  }

  void ClickIn(unsigned long window, int x, int y)
  {
    Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
  }

  // For a failure message: how Ardour is doing, and a picture of the
  // screen as it is.
  std::string State()
  {
    const fs::path picture = ardour->Work() / "screen.ppm";
    desktop.Capture(desktop.Root()).Save(picture.c_str());
    return std::string(ardour->Running() ? "Ardour runs" : "Ardour has ended") + "; the screen is in " +
           picture.string() + ", Ardour's output in " + ardour->Log().string();
  }

  Format format;
  std::unique_ptr<ArdourGuiSession> ardour;
  hosttest::X11Desktop desktop;
};

TEST_P(ArdourTyping, TypedPresetNameReachesThePageAndAClickOutsideGivesTheKeyboardBack)
{
  ardour->Scan(format.scanner, format.plugin);
  ASSERT_TRUE(ardour->MakeSession(format.pluginType))
    << "ardour7-lua made no session with the plug-in; see " << ardour->Work() / "make-session.txt";
  ardour->Start();

  const std::string title = "t: TavrelT510 (by Tavrel) [" + format.titleTag + "]";
  unsigned long window = 0;
  ASSERT_TRUE(Eventually([&] { return !ardour->Running() || (window = desktop.TopLevel(title)) != 0; }) && window)
    << "the plug-in's window \"" << title << "\" never showed (a dialog of Ardour's in the way?): " << State();
  unsigned long page = 0;
  const bool shown = Eventually([&] {
    page = desktop.InnerWindowOfSize(window, 800, 600);
    return !ardour->Running() || (page && tavrel::test::ShowsPage(desktop.Capture(page)));
  });
  ASSERT_TRUE(shown && ardour->Running()) << "the plug-in's window never showed the page: " << State();
  const int pageTop = desktop.Offset(page, window).second;

  // Ardour's window keeps the focus on a hidden window of its own.
  const auto ardourHasFocus = [&] {
    const unsigned long holder = desktop.FocusHolder();
    return holder && desktop.Within(holder, window) && !desktop.Within(holder, page);
  };
  desktop.OfferFocus(window);
  ASSERT_TRUE(Eventually(ardourHasFocus))
    << "the plug-in's window never took the focus it was offered (focus on " << Hex(desktop.FocusHolder()) << "): " << State();

  ClickIn(page, kSaveX, kSaveY);
  ASSERT_TRUE(Eventually(
    [&] { return tavrel::test::ShowsDialog(desktop.Capture(page), tavrel::test::kSaveDialogBottom); }))
    << "Save Preset never showed: " << State();
  // Keys typed before the page has the keyboard would reach Ardour.
  ClickIn(page, kTitleX, kTitleY);
  ASSERT_TRUE(Eventually([&] { return desktop.Within(desktop.FocusHolder(), page); }))
    << "a click on the dialog left the focus on " << Hex(desktop.FocusHolder()) << ", not in the page: " << State();
  ASSERT_TRUE(tavrel::test::WaitUntilDialogTakesKeys([&] { return desktop.Capture(page); },
                                                     [&] { Xdotool({"key", "shift+Tab"}); }, Eventually, kPatience))
    << "Save Preset never took the keyboard: " << State();
  ClickIn(page, tavrel::test::kNameFieldX, tavrel::test::kNameFieldY);
  ASSERT_TRUE(Eventually([&] { return desktop.Within(desktop.FocusHolder(), page); }))
    << "a click in the name field left the focus on " << Hex(desktop.FocusHolder()) << ", not in the page: " << State();

  // On to the Save button and press it, at a typist's pace.
  Xdotool({"type", "--delay", "100", kTypedName});
  Xdotool({"key", "--delay", "100", "Tab", "Return"});
  const std::string preset = std::string(kTypedName) + ".fxp";
  EXPECT_TRUE(Eventually([&] { return fs::exists(ardour->PresetFolder() / preset); }))
    << "no preset \"" << preset << "\" was saved: " << State();
  EXPECT_EQ(FilesIn(ardour->PresetFolder()), std::set<std::string>{preset});

  ClickIn(window, kToolbarX, pageTop / 2);
  ASSERT_TRUE(Eventually(ardourHasFocus))
    << "a click outside the page left the focus on " << Hex(desktop.FocusHolder()) << ", not on Ardour's window: " << State();

  // Saving writes the session file, then the windows' state beside it,
  // the editor's playhead among it: where the transport stood.
  const auto sessionSaved = fs::last_write_time(ardour->SessionFile());
  const auto instantSaved = fs::last_write_time(ardour->InstantFile());
  Xdotool({"key", "ctrl+s"});
  std::string instant;
  ASSERT_TRUE(Eventually([&] {
    if (fs::last_write_time(ardour->SessionFile()) == sessionSaved ||
        fs::last_write_time(ardour->InstantFile()) == instantSaved)
      return false;
    instant = ReadText(ardour->InstantFile());
    return instant.find("</instant>") != std::string::npos;
  })) << "Ctrl+S never reached Ardour: the session was not saved: " << State();
  std::smatch playhead;
  ASSERT_TRUE(std::regex_search(instant, playhead, std::regex(R"re(<Editor [^>]* playhead="(\d+)")re")))
    << "no playhead in " << ardour->InstantFile();
  EXPECT_EQ(playhead.str(1), "0") << "Ardour's transport rolled while the name was typed into the page";
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourTyping, ::testing::Values("VST3", "LXVST"));

} // namespace
