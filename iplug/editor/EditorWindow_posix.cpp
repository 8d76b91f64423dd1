#include "iplug/editor/EditorWindow.h"

#include "iplug/editor/HelperProcess.h"
#include "iplug/editor/HelperWebView.h"
#include "iplug/editor/WebViewEditorDelegate.h"
#include "iplug/editor/WebViewHelperProtocol.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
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

// The editor as the helper shows it, embedded in the host's window. The
// helper's output is read on the host's UI thread only, so the page's
// messages and the page-load sequence run there.
class HelperEditorWindow : public EditorWindow
{
public:
  HelperEditorWindow(WebViewEditorDelegate& editor, ModuleLocation module, std::unique_ptr<HelperProcess> helper)
    : mEditor(editor)
    , mModule(std::move(module))
    , mHelper(std::move(helper))
  {
    mEditor.OpenEditor(std::make_unique<HelperWebView>(*mHelper));
  }

  ~HelperEditorWindow() override
  {
    mEditor.CloseEditor();
    mHelper.reset();
  }

  int EventDescriptor() const override { return mHelper->OutputDescriptor(); }

  // A helper that is done with still needs this to be reaped, or killed
  // when its time is up.
  void HandleEvents() override
  {
    if (mHelper->Service([this](std::string_view line) { OnReport(line); }) || mEnded)
      return;
    mEnded = true;
    mEditor.CloseEditor();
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
  }

  WebViewEditorDelegate& mEditor;
  ModuleLocation mModule;
  std::unique_ptr<HelperProcess> mHelper;
  std::string mFailure;
  bool mEnded = false;
};

// Where no helper can start, the host's window stays empty.
class EmptyEditorWindow : public EditorWindow
{
public:
  int EventDescriptor() const override { return -1; }
  void HandleEvents() override {}
  void SetSize(int, int) override {}
};

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(WebViewEditorDelegate& editor, void* parent)
{
  ModuleLocation module = ThisModule();
  const std::string helperPath = module.folder + "/" + module.stem + "-webview";
  std::string error;
  std::unique_ptr<HelperProcess> helper =
    HelperProcess::Start(helperPath, {std::to_string(reinterpret_cast<uintptr_t>(parent))}, kHelperLimits, error);
  if (!helper)
  {
    ReportNoPage(module, helperPath + ": " + error);
    return std::make_unique<EmptyEditorWindow>();
  }
  return std::make_unique<HelperEditorWindow>(editor, std::move(module), std::move(helper));
}

} // namespace iplug
