// The editor finds its X server by every form of display name, over
// whichever way the server takes connections, as xcb finds it: a host that
// embeds by XEmbed and looks at the editor's window the moment it appears
// finds it there when the opening returns, and the page shows in it. Every
// form runs for the VST3 view and the VST 2.4 editor, each on an X server of
// its own.
#include "EditorHosts.h"
#include "EnvironmentVariable.h"
#include "PageLandmarks.h"
#include "PrivateXServer.h"
#include "XEmbedEmbedder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine; nothing here measures speed.
constexpr auto kPatience = 120s;

struct DisplayForm
{
  const char* what;
  // Where the server takes connections.
  std::vector<std::string> serverOptions;
  // The display name is host:number followed by screen.
  const char* host;
  const char* screen;
  // Whether the server requires a cookie, which $XAUTHORITY then holds.
  bool cookie;
  // Where the server listens on this machine, to be sure of the way taken.
  bool abstractSocket;
  bool socketFile;
};

const DisplayForm kForms[] = {
  {"the abstract socket alone", {"-nolisten", "tcp", "-nolisten", "unix"}, "", "", false, true, false},
  {"the socket file alone", {"-nolisten", "tcp", "-nolisten", "local"}, "", "", false, false, true},
  {"TCP alone, no host named", {"-listen", "tcp", "-nolisten", "unix", "-nolisten", "local"}, "", "", false, false,
   false},
  {"TCP alone, by host name", {"-listen", "tcp", "-nolisten", "unix", "-nolisten", "local"}, "localhost", "", false,
   false, false},
  {"TCP alone, by address", {"-listen", "tcp", "-nolisten", "unix", "-nolisten", "local"}, "127.0.0.1", "", false,
   false, false},
  {"local sockets, by the host unix", {"-nolisten", "tcp"}, "unix", "", false, true, true},
  {"a screen named", {"-nolisten", "tcp"}, "", ".0", false, true, true},
  {"a cookie required", {"-nolisten", "tcp"}, "", "", true, true, true},
};

// Whether a socket of this name listens on this machine (an abstract one
// named with a leading "@"). Each line of the kernel's list holds a slot,
// a reference count, a protocol, flags, ... and the name last.
bool Listens(const std::string& name)
{
  constexpr const char* kListening = "00010000";
  std::ifstream sockets("/proc/net/unix");
  for (std::string line; std::getline(sockets, line);)
  {
    std::istringstream fields(line);
    std::string slot, references, protocol, flags, field, last;
    fields >> slot >> references >> protocol >> flags;
    while (fields >> field)
      last = field;
    if (flags == kListening && last == name)
      return true;
  }
  return false;
}

// A cookie in authority files, written by xauth as a user's session has it:
// the server's file, and one for clients of a display.
class Cookie
{
public:
  Cookie()
  {
    char folder[] = "/tmp/tavrel-cookie-XXXXXX";
    if (!mkdtemp(folder))
      throw std::runtime_error("no folder for the authority files");
    mFolder = folder;
    std::random_device random;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
      mHex += digits[random() % 16];
    Add(ServerFile(), ":0");
  }
  ~Cookie() { std::filesystem::remove_all(mFolder); }
  Cookie(const Cookie&) = delete;
  Cookie& operator=(const Cookie&) = delete;

  // The server takes every cookie in its file, whatever display it names.
  std::string ServerFile() const { return mFolder + "/server"; }
  std::string ClientFile(const std::string& display) const
  {
    const std::string file = mFolder + "/client" + display;
    Add(file, display);
    return file;
  }
  std::string NoFile() const { return mFolder + "/none"; }

private:
  void Add(const std::string& file, const std::string& display) const
  {
    // xauth says on standard error that it makes the file.
    const std::string command = "xauth -q -f '" + file + "' add '" + display + "' . " + mHex + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error("xauth failed: " + command);
  }

  std::string mFolder;
  std::string mHex;
};

class EditorDisplayForms : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EditorDisplayForms, StrictXEmbedHostFindsTheEditorsWindowAndThePageShows)
{
  const Cookie cookie;
  for (const DisplayForm& form : kForms)
  {
    SCOPED_TRACE(form.what);
    std::vector<std::string> options = form.serverOptions;
    if (form.cookie)
      options.insert(options.end(), {"-auth", cookie.ServerFile()});
    // A server that leaves its abstract socket unused does not keep another
    // server from it, which clients would then find first.
    std::optional<HeldDisplayNumber> held;
    if (!form.abstractSocket)
    {
      held.emplace();
      options.push_back(":" + held->Number());
    }
    const PrivateXServer server(false, options);
    const std::string socket = "/tmp/.X11-unix/X" + server.Number();
    EXPECT_EQ(Listens("@" + socket), form.abstractSocket);
    EXPECT_EQ(Listens(socket), form.socketFile);

    const EnvironmentVariable display("DISPLAY", form.host + server.Display() + form.screen);
    std::optional<EnvironmentVariable> authority;
    if (form.cookie)
    {
      {
        const EnvironmentVariable none("XAUTHORITY", cookie.NoFile());
        ASSERT_FALSE(XServerLetsIn(server.Display())) << "the server takes clients without the cookie";
      }
      authority.emplace("XAUTHORITY", cookie.ClientFile(server.Display()));
    }

    std::unique_ptr<EditorHost> host = MakeEditorHost(GetParam());
    editorhost::XEmbedEmbedder embedder(host->window, editorhost::XEmbedEmbedder::Mode::Strict);
    ASSERT_TRUE(host->Open());
    host->window.HandleEventsAfterSync();
    EXPECT_TRUE(embedder.Embedded()) << "no window in the host's window when the opening returned";
    EXPECT_EQ(embedder.Refusal(), "");
    EXPECT_TRUE(host->runLoop.RunUntil([&] { return ShowsPage(host->window.Capture()); }, kPatience))
      << "the page never showed";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorDisplayForms, ::testing::Values("vst3", "vst2"));

} // namespace
} // namespace tavrel::test
