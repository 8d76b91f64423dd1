// Debian's Audacity 3.2 as a user meets the VST 2.4 module: its scan
// registers the effect, its Effect menu opens the effect's dialog with the
// page inside, and closing the dialog and quitting leave nothing behind.
// Audacity runs on the private X server of this test program, driven
// through its scripting pipe (mod-script-pipe) and through the X server as a
// user's window manager would. The module is the build's, or the copy
// scripts/install puts into Audacity's home.
#include "AudacitySession.h"
#include "DialogButtons.h"
#include "Eventually.h"
#include "Installation.h"
#include "PageDialogs.h"
#include "PageLandmarks.h"
#include "X11Desktop.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using editorhost::Screenshot;
using hosttest::AudacitySession;
using hosttest::X11Desktop;

namespace {

const fs::path kWork = TAVREL_AUDACITY_WORK_DIR;

// The build's module is named to Audacity by VST_PATH; an installed one
// Audacity has to find by itself in its home.
fs::path Module(const AudacitySession& session)
{
  return TAVREL_ON_INSTALLED_COPIES ? hosttest::InstalledVst2Module(session.Home()) : fs::absolute(TAVREL_VST2_MODULE);
}

fs::path Helper(const AudacitySession& session) { return Module(session).parent_path() / "TavrelT510-webview"; }

// Audacity catches a crash and shows this window until a user answers it.
constexpr const char* kCrashReport = "Debug report \"Audacity\"";

// Where its scan found plug-ins it cannot load, Audacity lists them in this
// dialog over the project window at the end of its start, and waits for the
// user's answer: "Manage Plugins" or "Continue", the last of its two
// buttons.
constexpr const char* kIncompatiblePlugins = "New Plugins";

// Audacity records a plug-in its scan could not load as not valid.
bool ListsIncompatiblePlugins(const std::string& registry) { return registry.find("\nValid=0\n") != std::string::npos; }

// The editor's size as the plug-in gives it.
constexpr int kEditorWidth = 800, kEditorHeight = 600;

// Waits for a real condition, up to Audacity's patience.
bool Eventually(const std::function<bool()>& condition)
{
  return hosttest::Eventually(condition, hosttest::kAudacityPatience);
}

bool ExitedWithZero(std::optional<int> status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

std::string Describe(std::optional<int> status)
{
  if (!status)
    return "Audacity still runs";
  if (WIFSIGNALED(*status))
    return "Audacity ended by signal " + std::to_string(WTERMSIG(*status)) + (WCOREDUMP(*status) ? ", core dumped" : "");
  return "Audacity ended with exit status " + std::to_string(WEXITSTATUS(*status));
}

// Audacity and the user's view of it, one test's worth. Whatever happened,
// no process of Audacity's outlives it.
struct Audacity
{
  explicit Audacity(AudacitySession& running) : session(running) {}
  ~Audacity() { session.Stop(); }
  Audacity(const Audacity&) = delete;
  Audacity& operator=(const Audacity&) = delete;

  AudacitySession& session;
  X11Desktop desktop;
  // The first state Audacity did not reach, and how it was doing then.
  std::string failure;

  bool Crashed() { return desktop.TopLevel(kCrashReport) != 0; }
  // Ended or crashed: nothing more will happen.
  bool Gone() { return !session.Running() || Crashed(); }
  // How Audacity is doing, for failure messages.
  std::string Condition()
  {
    if (Crashed())
      return "Audacity crashed and shows its debug report";
    return Describe(session.Running() ? std::nullopt : session.WaitForExit());
  }
  // For a failure message: a picture of the whole screen as it is now.
  std::string Screen(const std::string& name)
  {
    const fs::path picture = session.Work() / (name + ".ppm");
    desktop.Capture(desktop.Root()).Save(picture.c_str());
    return "the screen is in " + picture.string();
  }
  // Waits until `state` holds; when Audacity ends, crashes or takes longer
  // than its patience, records the state it did not reach.
  bool Reach(const std::string& state, const std::function<bool()>& holds)
  {
    if (Eventually([&] { return Gone() || holds(); }) && !Gone())
      return true;
    failure = "Audacity did not reach this state: " + state + " (" + Condition() + ")";
    return false;
  }
  // Starts Audacity and waits for its project window. The scripting pipe
  // opens earlier, but a command sent before the window exists is answered
  // empty and never runs.
  bool Start(bool scripting)
  {
    session.Start(scripting);
    return Reach("its project window shows", [&] { return desktop.TopLevel("Audacity") != 0; });
  }
  // Answers the dialog of plug-ins Audacity cannot load as a user who goes
  // on would: a click on Continue. The buttons are looked for in what the
  // dialog shows, so the click comes once they are drawn.
  bool AnswerIncompatiblePlugins()
  {
    unsigned long dialog = 0;
    std::vector<std::pair<int, int>> buttons;
    const bool shown = Reach("its dialog of incompatible plug-ins shows two buttons", [&] {
      dialog = desktop.TopLevel(kIncompatiblePlugins);
      buttons = dialog ? hosttest::ButtonsAlongTheBottom(desktop.Capture(dialog)) : std::vector<std::pair<int, int>>{};
      return buttons.size() == 2;
    });
    if (!shown)
      return false;
    desktop.Click(dialog, buttons.back().first, buttons.back().second);
    return Reach("its dialog of incompatible plug-ins closed on Continue",
                 [&] { return desktop.TopLevel(kIncompatiblePlugins) == 0; });
  }
  // Picks our effect through its command from the Effect menu and waits
  // until its dialog shows the page; the dialog, or 0. `shot` is what the
  // dialog showed last.
  unsigned long OpenEffect(const std::string& command, Screenshot& shot)
  {
    session.Send(command + ":");
    unsigned long dialog = 0;
    if (!Reach("its effect dialog opens", [&] { return (dialog = desktop.TopLevel("TavrelT510")) != 0; }))
      return 0;
    // The dialog lays itself out while it opens, so the editor's place is
    // read again with every look.
    const bool shown = Reach("its effect dialog shows the page", [&] {
      const unsigned long editor = Page(dialog);
      if (!editor)
        return false;
      const auto [x, y] = desktop.Offset(editor, dialog);
      shot = desktop.Capture(dialog);
      return tavrel::test::ShowsPageAt(shot, x, y);
    });
    return shown ? dialog : 0;
  }
  // The window in the effect dialog that the page shows in.
  unsigned long Page(unsigned long dialog)
  {
    return desktop.InnerWindowOfSize(dialog, kEditorWidth, kEditorHeight);
  }
  // Closes the project window as a user would; Audacity's wait status once
  // it has ended, or nothing.
  std::optional<int> Close()
  {
    if (const unsigned long window = desktop.TopLevel("Audacity"))
      desktop.AskToClose(window);
    const std::optional<int> status = session.WaitForExit();
    if (!status && failure.empty())
    {
      failure = "Audacity did not reach this state: it ended once its project window was asked to close (windows shown:";
      for (const std::string& title : desktop.TopLevelTitles())
        failure += " \"" + title + "\"";
      failure += ")";
    }
    return status;
  }
};

// The command of the Effect menu's item for our effect, from Audacity's
// list of menu items: `<depth> <flags> "<label>" "<accelerator>" "<command>"`.
std::string EffectMenuCommand(const std::string& menus)
{
  const size_t item = menus.find("\"TavrelT510...\"");
  if (item == std::string::npos)
    return "";
  const std::string line = menus.substr(item, menus.find('\n', item) - item);
  const size_t close = line.rfind('"');
  const size_t open = line.rfind('"', close - 1);
  return line.substr(open + 1, close - open - 1);
}

bool Succeeded(const std::string& answer) { return answer.find("BatchCommand finished: OK") != std::string::npos; }

// A first start with fresh preferences, as a user's first start after
// installing the module: Audacity's scan registers it, the user answers
// the dialog of plug-ins the scan could not load where there are such, then
// closes the window. Every test reads what that start left. The scripting
// pipe stays off here: the scan's checking process would open pipes of the
// same names after Audacity's own, and Audacity would never answer.
class AudacityVst2 : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    if (!AudacitySession::Installed())
      return;
    std::map<std::string, std::string> pluginEnvironment;
    if (!TAVREL_ON_INSTALLED_COPIES)
      pluginEnvironment["VST_PATH"] = fs::absolute(TAVREL_VST2_MODULE).parent_path().string();
    session = new AudacitySession(kWork, pluginEnvironment);
    if (TAVREL_ON_INSTALLED_COPIES && hosttest::InstallForUser(session->Home(), session->Log()) != 0)
    {
      firstStart = "scripts/install failed";
      return;
    }
    Audacity audacity(*session);
    const std::string module = Module(*session).string();
    // The scan checks each new module in a process of its own.
    registered = audacity.Start(false) && audacity.Reach("its scan registered " + module, [&] {
      return session->PluginRegistry().find(module) != std::string::npos && session->Processes().size() == 1;
    });
    answered =
      registered && (!ListsIncompatiblePlugins(session->PluginRegistry()) || audacity.AnswerIncompatiblePlugins());
    firstExit = audacity.Close();
    firstStart = audacity.failure;
  }

  static void TearDownTestSuite()
  {
    delete session;
    session = nullptr;
  }

  void SetUp() override
  {
    if (!session)
      GTEST_SKIP() << "Audacity with mod-script-pipe, or unshare, is not installed";
  }

  // Starts Audacity with a second of a tone selected in a new track, as the
  // user does before picking an effect; `effect` is the menu command of ours.
  static void StartWithASelectedTone(Audacity& audacity, std::string& effect)
  {
    ASSERT_TRUE(audacity.Start(true)) << audacity.failure;
    for (const char* command : {"NewMonoTrack:", "SelectTime: Start=0 End=1", "Tone: Frequency=440 Amplitude=0.5"})
      ASSERT_TRUE(Succeeded(session->Command(command))) << command;
    effect = EffectMenuCommand(session->Command("GetInfo: Type=Menus Format=Brief"));
    ASSERT_FALSE(effect.empty()) << "no TavrelT510 item in Audacity's menus";
  }

  static inline AudacitySession* session = nullptr;
  static inline bool registered = false;
  // Whether the user could go on past the dialog of plug-ins Audacity cannot
  // load, where it showed one.
  static inline bool answered = false;
  // The state the first start did not reach, if any.
  static inline std::string firstStart;
  static inline std::optional<int> firstExit;
};

TEST_F(AudacityVst2, ScanRegistersTheEffect)
{
  ASSERT_TRUE(registered) << firstStart << "; see " << session->Work();
  EXPECT_TRUE(answered) << firstStart << "; see " << session->Work();
  // Audacity does not load the module itself during the scan. A window
  // closed while Audacity still finishes its start-up ends it with status
  // 255 at times, so only a normal end is asked for here.
  EXPECT_TRUE(firstExit && WIFEXITED(*firstExit)) << Describe(firstExit) << "; " << firstStart;
  const std::string registry = session->PluginRegistry();
  const size_t entry = registry.find("Path=" + Module(*session).string() + ";0\n");
  ASSERT_NE(entry, std::string::npos);
  const std::string fields = registry.substr(entry, registry.find("\n[", entry) - entry);
  for (const char* field : {"Name=TavrelT510\n", "Vendor=Tavrel\n", "Enabled=1\n", "Valid=1\n", "EffectType=Process\n",
                            "EffectFamily=VST\n", "EffectInteractive=1\n"})
    EXPECT_NE(fields.find(field), std::string::npos) << field << "in\n" << fields;
}

// The user makes a tone, selects a second of it and picks the effect from
// the Effect menu; the dialog shows the page. Then the user closes the
// dialog, saves and quits.
TEST_F(AudacityVst2, EffectMenuOpensTheEditorShowingThePage)
{
  ASSERT_TRUE(registered && answered) << firstStart;
  Audacity audacity(*session);
  std::string effect;
  ASSERT_NO_FATAL_FAILURE(StartWithASelectedTone(audacity, effect));

  Screenshot shot;
  const unsigned long dialog = audacity.OpenEffect(effect, shot);
  EXPECT_TRUE(shot.Save((kWork / "effect-dialog.ppm").c_str()));
  ASSERT_NE(dialog, 0u) << audacity.failure << " (see " << kWork / "effect-dialog.ppm" << ")";
  EXPECT_EQ(session->ProcessesRunning(Helper(*session)).size(), 1u) << "one web-view helper while the dialog is open";

  audacity.desktop.AskToClose(dialog);
  EXPECT_TRUE(Eventually([&] { return audacity.desktop.TopLevel("TavrelT510") == 0; })) << "the dialog stays open";
  EXPECT_TRUE(Eventually([&] { return session->Processes() == std::vector<pid_t>{session->Pid()}; }))
    << "processes besides Audacity remain after the dialog closed";
  EXPECT_TRUE(Succeeded(session->Answer())) << effect;

  // A saved project quits without asking.
  EXPECT_TRUE(Succeeded(session->Command("SaveProject2: Filename=" + (kWork / "session.aup3").string())));
  session->Send("Exit:");
  const std::optional<int> status = session->WaitForExit();
  EXPECT_TRUE(ExitedWithZero(status)) << audacity.Condition();
  EXPECT_TRUE(session->Processes().empty());
}

// Where the user drags a knob in the page and types at once, or clicks into
// Save Preset's name field and types a name at once, the page has every
// key: letters and spaces, which Audacity's dialog would take for its own
// (its space presses the focused Apply, which applies the effect to the
// track and closes the dialog). The name arrives whole and the dialog stays
// open. Five rounds in one dialog, which
// holds the keyboard before each click, as a window manager gives it to the
// active window.
TEST_F(AudacityVst2, KeysTypedAtOnceAfterAClickReachThePage)
{
  ASSERT_TRUE(registered);
  if (!fs::exists(hosttest::kXdotool))
    GTEST_SKIP() << "xdotool is not installed";
  Audacity audacity(*session);
  std::string effect;
  ASSERT_NO_FATAL_FAILURE(StartWithASelectedTone(audacity, effect));
  const fs::path presets = session->DataHome() / "TavrelT510";
  const auto xdotool = [&](const std::vector<std::string>& arguments) {
    return hosttest::RunXdotool(arguments, session->Log());
  };
  Screenshot shot;
  const unsigned long dialog = audacity.OpenEffect(effect, shot);
  ASSERT_NE(dialog, 0u) << audacity.failure << "; " << audacity.Screen("effect-dialog");
  const unsigned long page = audacity.Page(dialog);
  const std::string pageId = std::to_string(page);
  const auto capturePage = [&] { return audacity.desktop.Capture(page); };
  const auto dialogHasKeyboard = [&] {
    const unsigned long holder = audacity.desktop.FocusHolder();
    return holder && audacity.desktop.Within(holder, dialog) && !audacity.desktop.Within(holder, page);
  };
  // The name field keeps what was typed into it, and each round's click
  // puts the caret after it.
  std::string name;
  for (int round = 0; round < 5; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    audacity.desktop.OfferFocus(dialog);
    ASSERT_TRUE(audacity.Reach("its effect dialog has the keyboard", dialogHasKeyboard)) << audacity.failure;
    // The threshold knob dragged by 30 pixels, then keys at once.
    ASSERT_TRUE(xdotool({"mousemove", "--window", pageId, "108", "141", "mousedown", "1", "mousemove", "--window",
                         pageId, "108", round % 2 ? "111" : "171", "mouseup", "1", "type", "a l "}));

    ASSERT_TRUE(xdotool({"mousemove", "--window", pageId, "317", "565", "click", "1"})); // SAVE
    ASSERT_TRUE(audacity.Reach("the page shows Save Preset", [&] {
      return tavrel::test::ShowsDialog(capturePage(), tavrel::test::kSaveDialogBottom);
    })) << audacity.failure;
    ASSERT_TRUE(tavrel::test::WaitUntilDialogTakesKeys(
      capturePage, [&] { xdotool({"key", "shift+Tab"}); }, hosttest::Eventually, hosttest::kAudacityPatience))
      << "Save Preset never took the keyboard";

    audacity.desktop.OfferFocus(dialog);
    ASSERT_TRUE(audacity.Reach("its effect dialog has the keyboard back", dialogHasKeyboard)) << audacity.failure;
    const std::string typed = "a l " + std::to_string(round);
    name += typed;
    ASSERT_TRUE(xdotool({"mousemove", "--window", pageId, std::to_string(tavrel::test::kNameFieldX),
                         std::to_string(tavrel::test::kNameFieldY), "click", "1", "type", typed + "\t"}));
    // On the Save button; xdotool's type makes a line feed of "\n", which
    // presses no button.
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(audacity.Reach("the page saved the preset \"" + name + "\"",
                               [&] { return fs::exists(presets / (name + ".fxp")); }))
      << audacity.failure << "; " << audacity.Screen("typed-name-" + std::to_string(round));
    ASSERT_NE(audacity.desktop.TopLevel("TavrelT510"), 0u) << "a key closed the effect dialog";
  }
  audacity.desktop.AskToClose(dialog);
  ASSERT_TRUE(audacity.Reach("its effect dialog closed", [&] { return audacity.desktop.TopLevel("TavrelT510") == 0; }))
    << audacity.failure;
  EXPECT_TRUE(Succeeded(session->Answer())) << effect;
}

} // namespace
