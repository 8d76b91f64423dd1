#pragma once
// The two formats' editors as our X11 test host opens them, behind one
// face, so every editor test runs against the VST3 view and the VST 2.4
// editor alike.
#include "HostRunLoop.h"
#include "X11Window.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

class EditorHost
{
public:
  virtual ~EditorHost() = default;

  // Opens the editor in `window`; false when the plug-in refused.
  virtual bool Open() = 0;
  // Closes the editor, and says what that cost the UI thread (HeldTime.h).
  editorhost::HeldTime::Spent Close();
  // A parameter change the host makes, as automation does: the editor
  // hears of it at once, the audio path with the next block. Not while
  // another thread processes.
  virtual void Automate(int paramIdx, double normalized) = 0;
  // The most that one call into the plug-in on the host's UI thread has
  // held it, and slept in it (HeldTime.h): opening, automation, the
  // editor's idle call and run-loop callbacks; closing, which its callers
  // time themselves, aside.
  virtual editorhost::HeldTime::Spent LongestUiCall() = 0;

  // The editor size the plug-in gives before it opens.
  virtual std::pair<int, int> EditorSize() = 0;
  virtual double Value(int paramIdx) = 0;
  // The values the plug-in told the host it set for a parameter.
  virtual std::vector<double> ToldValues(int paramIdx) = 0;
  // The editor sizes the plug-in asked the host for.
  virtual std::vector<std::pair<int, int>> ResizeRequests() = 0;
  // One stereo block of audio, on whatever thread calls it.
  virtual void Process(float** inputs, float** outputs, int frames) = 0;

  editorhost::X11Window window{100, 100};
  editorhost::HostRunLoop runLoop;

protected:
  virtual void CloseEditor() = 0;
};

// A stereo sine of 8 blocks through the plug-in, both channels' outputs.
std::vector<float> Render(EditorHost& host);

// "vst3" or "vst2": the module built with these tests, or the one at
// `modulePath` (a bundle folder for VST3, a shared object for VST 2.4).
std::unique_ptr<EditorHost> MakeEditorHost(const std::string& format, const std::string& modulePath = "");

// Where the built modules are.
std::string BuiltModulePath(const std::string& format);

} // namespace tavrel::test
