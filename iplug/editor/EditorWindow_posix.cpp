#include "iplug/editor/EditorWindow.h"

#include "iplug/editor/HelperProcess.h"
#include "iplug/editor/HelperWebView.h"
#include "iplug/editor/ProcessReaper.h"
#include "iplug/editor/WebViewEditorDelegate.h"
#include "iplug/editor/WebViewHelperProtocol.h"
#include "iplug/editor/XEmbedRelayWindow.h"
#include "iplug/editor/XServerConnection.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace iplug {

namespace {

namespace protocol = webview_helper;

using namespace std::chrono_literals;

// What the helper may hold up before it counts as broken. Its input carries
// one page document (about 0.4 MB) per opening, a few short calls per idle
// tick (about 2 kB a second) and now and then a longer one, such as the
// preset list; room for the longest page call and 8 MiB besides keeps a
// helper that only paused (a busy machine, a debugger) working once it goes
// on. Its output carries the page's messages, a few hundred bytes at most:
// a preset name, a value, a size; a line a thousand times that is no
// message. Closing gives it the time it needs to end its web engine's
// processes, and no more.
const HelperProcess::Limits kHelperLimits{
  WebViewEditorDelegate::kMaxCallLength + (8u << 20),
  1u << 20,
  2000ms,
};

// How long opening may wait for the X server, to connect (once for every
// editor of the module) and to make the window the host sees first: far
// longer than a server on a loaded machine takes to answer. A server that
// does not answer holds the host's UI thread this long, once per opening;
// the host itself waits on that server too. Without that window the helper
// embeds straight into the host's window, which hosts that look at it at
// once do not take.
constexpr auto kXServerPatience = 1s;

// The module holding this code: its folder and its name without the
// extension. The web-view helper sits in the same folder, named after the
// module with "-webview" appended.
struct ModuleLocation
{
  std::string folder;
  std::string stem;
};

ModuleLocation ThisModule()
{
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ThisModule), &info) || !info.dli_fname)
    return {".", "plug-in"};
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
  stem = stem.substr(0, stem.rfind('.'));
  return {folder, stem};
}

// The one line the editor writes when it cannot show the page.
void ReportNoPage(const ModuleLocation& module, const std::string& why)
{
  std::fprintf(stderr, "%s: the editor cannot show its page: %s\n", module.stem.c_str(), why.c_str());
}

// The window the host sees first, where there is one, and one descriptor
// for run loops that watch one: readable while that window's X connection
// or anything else added to it is.
class EventSources
{
public:
  explicit EventSources(std::unique_ptr<XEmbedRelayWindow> relay)
    : mRelay(std::move(relay))
    , mReadable(epoll_create1(EPOLL_CLOEXEC))
  {
    if (mRelay)
      Watch(mRelay->Descriptor());
  }
  ~EventSources()
  {
    if (mReadable >= 0)
      close(mReadable);
  }
  EventSources(const EventSources&) = delete;
  EventSources& operator=(const EventSources&) = delete;

  XEmbedRelayWindow* Relay() const { return mRelay.get(); }
  std::unique_ptr<XEmbedRelayWindow> TakeRelay() { return std::move(mRelay); }
  int Descriptor() const { return mReadable; }
  void Watch(int fd)
  {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(mReadable, EPOLL_CTL_ADD, fd, &event);
  }
  // A lost X connection stays readable; it is watched no more.
  void HandleRelayEvents()
  {
    if (mRelay && !mRelayLost && !mRelay->HandleEvents())
    {
      mRelayLost = true;
      epoll_ctl(mReadable, EPOLL_CTL_DEL, mRelay->Descriptor(), nullptr);
    }
  }

private:
  std::unique_ptr<XEmbedRelayWindow> mRelay;
  int mReadable;
  bool mRelayLost = false;
};

// The window the host sees first, where there is one, takes every size the
// web view takes, whoever asked for it (the host, or the page).
class RelayedHelperWebView : public HelperWebView
{
public:
  RelayedHelperWebView(HelperProcess& helper, XEmbedRelayWindow* relay) : HelperWebView(helper), mRelay(relay) {}

  void SetBounds(int x, int y, int width, int height) override
  {
    if (mRelay)
      mRelay->Resize(x + width, y + height);
    HelperWebView::SetBounds(x, y, width, height);
  }

private:
  XEmbedRelayWindow* mRelay;
};

// The editor as the helper shows it, embedded in the host's window (in the
// window it sees first, where there is one). The helper's output is read on
// the host's UI thread only, so the page's messages and the page-load
// sequence run there.
class HelperEditorWindow : public EditorWindow
{
public:
  HelperEditorWindow(WebViewEditorDelegate& editor, ModuleLocation module, std::unique_ptr<XEmbedRelayWindow> relay,
                     std::unique_ptr<HelperProcess> helper)
    : mEditor(editor)
    , mModule(std::move(module))
    , mEvents(std::move(relay))
    , mHelper(std::move(helper))
  {
    mEvents.Watch(mHelper->OutputDescriptor());
    mEditor.OpenEditor(std::make_unique<RelayedHelperWebView>(*mHelper, mEvents.Relay()));
  }

  // Nothing waits for the helper to end: it is told to, and the module's
  // reaper sees to the rest. Its window stays until it has ended, so that
  // it ends in good order and hands back the keyboard focus it took.
  ~HelperEditorWindow() override
  {
    mEditor.CloseEditor();
    mHelper->KeepUntilEnded(mEvents.TakeRelay());
    mHelper.reset();
  }

  int EventDescriptor() const override { return mEvents.Descriptor(); }

  void HandleEvents() override
  {
    mEvents.HandleRelayEvents();
    if (mHelper->Service([this](std::string_view line) { OnReport(line); }) || mEnded)
      return;
    mEnded = true;
    mEditor.CloseEditor();
    if (!mWindowGone)
      ReportNoPage(mModule, mFailure.empty() ? "the web-view helper " + mHelper->Trouble() : mFailure);
  }

  void SetSize(int width, int height) override { mEditor.SetWebViewBounds(0, 0, width, height); }

private:
  void OnReport(std::string_view line)
  {
    const size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    const std::string_view argument = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    if (word == protocol::kMessage)
      mEditor.OnMessageFromWebView(argument);
    else if (word == protocol::kLoaded)
    {
      mEditor.OnNavigationCompleted(argument == "1");
      // Sent after everything the page-load sequence sent, so the helper
      // shows no page without the plug-in's values.
      mHelper->SendLine(protocol::kPageReady);
    }
    else if (word == protocol::kFailed)
    {
      const nlohmann::json why = nlohmann::json::parse(argument, nullptr, false);
      mFailure = why.is_string() ? why.get<std::string>() : std::string(argument);
    }
    else if (word == protocol::kWindowGone)
      mWindowGone = true;
  }

  WebViewEditorDelegate& mEditor;
  ModuleLocation mModule;
  EventSources mEvents;
  std::unique_ptr<HelperProcess> mHelper;
  std::string mFailure;
  // The host destroyed the window the page lived in: the helper's end that
  // follows is no failure.
  bool mWindowGone = false;
  bool mEnded = false;
};

// Where no helper can start, the host's window stays empty but for the
// window it sees first, which an XEmbed host still finds there.
class EmptyEditorWindow : public EditorWindow
{
public:
  explicit EmptyEditorWindow(std::unique_ptr<XEmbedRelayWindow> relay) : mEvents(std::move(relay)) {}

  int EventDescriptor() const override { return mEvents.Relay() ? mEvents.Descriptor() : -1; }
  void HandleEvents() override { mEvents.HandleRelayEvents(); }
  void SetSize(int width, int height) override
  {
    if (mEvents.Relay())
      mEvents.Relay()->Resize(width, height);
  }

private:
  EventSources mEvents;
};

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(WebViewEditorDelegate& editor, void* parent)
{
  ModuleLocation module = ThisModule();
  const std::string helperPath = module.folder + "/" + module.stem + "-webview";
  const auto parentId = reinterpret_cast<uintptr_t>(parent);
  const auto deadline = std::chrono::steady_clock::now() + kXServerPatience;
  bool late = false;
  std::shared_ptr<XServerConnection> server = XServerConnection::Shared(deadline, late);
  std::unique_ptr<XEmbedRelayWindow> relay =
    server ? XEmbedRelayWindow::Open(server, parentId, editor.GetEditorWidth(), editor.GetEditorHeight(), deadline,
                                     late)
           : nullptr;
  // Where the server cannot be reached or refuses, the helper says so
  // itself; one that does not answer would keep it waiting without a word.
  if (late)
  {
    const char* display = std::getenv("DISPLAY");
    ReportNoPage(module, "the X server of display \"" + std::string(display ? display : "") +
                           "\" did not answer within " + std::to_string(kXServerPatience.count()) + " s");
  }
  const uintptr_t helperParent = relay ? relay->Id() : parentId;
  std::string error;
  std::unique_ptr<HelperProcess> helper =
    HelperProcess::Start(helperPath, {std::to_string(helperParent)}, kHelperLimits, &editor, error);
  if (!helper)
  {
    ReportNoPage(module, helperPath + ": " + error);
    return std::make_unique<EmptyEditorWindow>(std::move(relay));
  }
  return std::make_unique<HelperEditorWindow>(editor, std::move(module), std::move(relay), std::move(helper));
}

void EditorWindow::EndLeftoversOf(const WebViewEditorDelegate& editor) { process_reaper::KillAllOf(&editor); }

} // namespace iplug
