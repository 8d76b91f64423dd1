/*
 * Runs a plug-in's editor inside the test's X11 window in one of two formats. The VST3 host loads
 * a bundle, makes a stereo instance at 44100 Hz with 512-frame blocks, and builds an editor frame
 * on the shared window and run loop. The VST 2.4 host opens the editor itself and calls its idle
 * routine every 20 ms while the editor is open. Both hosts watch the window's X connection from
 * construction, so window events are handled whenever the run loop runs. MakeEditorHost picks a
 * host from a format string, and Render pushes a fixed stereo sine through either host.
 */
#include "EditorHosts.h"

#include "ComponentHandler.h"
#include "Vst2Plugin.h"
#include "Vst3EditorFrame.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <chrono>
#include <cmath>

namespace tavrel::test {

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

class Vst3Host : public EditorHost
{
public:
  explicit Vst3Host(const std::string& bundle)
    : mModule(bundle)
    , mInstance(mModule, 2, kRate, kBlock)
  {
    v3_edit_controller** controller = mInstance.Controller();
    // The handler is installed before any frame exists, so the values the editor reports are
    // recorded from the first opening on; ToldValues reads them back per parameter.
    v3_cpp_obj(controller)->set_component_handler(controller, mHandler.Interface());
    runLoop.Watch(
      window.ConnectionDescriptor(), [this] { window.HandleEvents(); }, [this] { return window.HasQueuedEvents(); });
  }
  ~Vst3Host() override { CloseEditor(); }

  bool Open() override
  {
    // Whether mFrame is set is what CloseEditor, LongestUiCall and ResizeRequests check to know
    // that an editor is open.
    mFrame = std::make_unique<editorhost::Vst3EditorFrame>(mInstance.Controller(), window, runLoop);
    return true;
  }
  void CloseEditor() override
  {
    if (mFrame)
    {
      // These are copied out before the reset, so ResizeRequests and LongestUiCall still report a
      // frame that has closed.
      mResizes.insert(mResizes.end(), mFrame->resizeRequests.begin(), mFrame->resizeRequests.end());
      mCalls.Note(mFrame->pluginCalls.Longest());
    }
    mFrame.reset();
  }
  std::pair<int, int> EditorSize() override
  {
    v3_edit_controller** controller = mInstance.Controller();
    // A separate view is created only to ask its size and is then released, so the size is known
    // before any editor opens.
    v3_plugin_view** view = v3_cpp_obj(controller)->create_view(controller, "editor");
    v3_view_rect rect{};
    v3_cpp_obj(view)->get_size(view, &rect);
    v3_cpp_obj_unref(view);
    // For example, a rect of {left 0, top 0, right 800, bottom 600} gives (800, 600).
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  void Automate(int paramIdx, double normalized) override
  {
    mCalls.Time("set_parameter_normalised", [&] { mInstance.SetParameter(v3_param_id(paramIdx), normalized); });
  }
  editorhost::HeldTime::Spent LongestUiCall() override
  {
    // The copy lets the run loop's and the frame's longest calls be noted without changing mCalls.
    editorhost::LongestCall all = mCalls;
    all.Note(runLoop.pluginCalls.Longest());
    if (mFrame)
      all.Note(mFrame->pluginCalls.Longest());
    return all.Longest();
  }
  double Value(int paramIdx) override
  {
    v3_edit_controller** controller = mInstance.Controller();
    return v3_cpp_obj(controller)->get_parameter_normalised(controller, v3_param_id(paramIdx));
  }
  std::vector<double> ToldValues(int paramIdx) override { return mHandler.PerformedValues(v3_param_id(paramIdx)); }
  std::vector<std::pair<int, int>> ResizeRequests() override
  {
    std::vector<std::pair<int, int>> all = mResizes;
    if (mFrame)
      all.insert(all.end(), mFrame->resizeRequests.begin(), mFrame->resizeRequests.end());
    return all;
  }
  void Process(float** inputs, float** outputs, int frames) override
  {
    mInstance.Process(inputs, outputs, frames, 0, false);
  }

private:
  render::Vst3Module mModule;
  render::Vst3Instance mInstance;
  ComponentHandler mHandler;
  std::unique_ptr<editorhost::Vst3EditorFrame> mFrame;
  std::vector<std::pair<int, int>> mResizes;
  // The plug-in's calls outside the frame now open.
  editorhost::LongestCall mCalls;
};

// A VST 2.4 host drives the editor with its idle call while it is open.
class Vst2Host : public EditorHost
{
public:
  explicit Vst2Host(const std::string& module) : mPlugin(module)
  {
    mPlugin.Prepare(float(kRate), kBlock);
    runLoop.Watch(
      window.ConnectionDescriptor(), [this] { window.HandleEvents(); }, [this] { return window.HasQueuedEvents(); });
    // The timer runs for the host's whole life, and the mOpen check keeps idle calls out while the
    // editor is closed.
    runLoop.Every(std::chrono::milliseconds(20), [this] {
      if (mOpen)
        mPlugin.EditorIdle();
    });
  }
  ~Vst2Host() override { CloseEditor(); }

  bool Open() override
  {
    mOpen = mPlugin.OpenEditor(window);
    return mOpen;
  }
  void CloseEditor() override
  {
    mPlugin.CloseEditor();
    mOpen = false;
  }
  std::pair<int, int> EditorSize() override
  {
    // The pair starts as (0, 0) and keeps those values for whatever the plug-in does not fill in.
    std::pair<int, int> size;
    mPlugin.EditorSize(size.first, size.second);
    return size;
  }
  void Automate(int paramIdx, double normalized) override { mPlugin.Set(paramIdx, float(normalized)); }
  editorhost::HeldTime::Spent LongestUiCall() override { return mPlugin.pluginCalls.Longest(); }
  double Value(int paramIdx) override { return mPlugin.Get(paramIdx); }
  std::vector<double> ToldValues(int paramIdx) override
  {
    std::vector<double> values;
    // The recorded plug-in-to-host calls are filtered to automation calls for this index, and each
    // call's opt field holds the value.
    for (const auto& call : mPlugin.calls)
      if (call.opcode == editorhost::Vst2Plugin::kAutomate && call.index == paramIdx)
        values.push_back(call.opt);
    return values;
  }
  std::vector<std::pair<int, int>> ResizeRequests() override
  {
    std::vector<std::pair<int, int>> sizes;
    for (const auto& call : mPlugin.calls)
      if (call.opcode == editorhost::Vst2Plugin::kSizeWindow)
        sizes.emplace_back(call.index, int(call.value));
    return sizes;
  }
  void Process(float** inputs, float** outputs, int frames) override { mPlugin.Process(inputs, outputs, frames); }

private:
  editorhost::Vst2Plugin mPlugin;
  bool mOpen = false;
};

} // namespace

editorhost::HeldTime::Spent EditorHost::Close()
{
  // HeldTime measures from its construction, so Now() covers only the CloseEditor call.
  const editorhost::HeldTime closing;
  CloseEditor();
  return closing.Now();
}

std::vector<float> Render(EditorHost& host)
{
  std::vector<float> rendered;
  // Each sample n = block*512+i is 0.5*sin(0.05*n) on both channels. Every block appends 512 left
  // samples and then 512 right samples, giving 8192 floats in all.
  for (int block = 0; block < 8; ++block)
  {
    std::vector<float> left(512), right(512), outLeft(512), outRight(512);
    for (int i = 0; i < 512; ++i)
      left[size_t(i)] = right[size_t(i)] = 0.5f * float(std::sin(0.05 * (block * 512 + i)));
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    host.Process(inputs, outputs, 512);
    rendered.insert(rendered.end(), outLeft.begin(), outLeft.end());
    rendered.insert(rendered.end(), outRight.begin(), outRight.end());
  }
  return rendered;
}

std::string BuiltModulePath(const std::string& format)
{
  return format == "vst3" ? TAVREL_VST3_BUNDLE : TAVREL_VST2_MODULE;
}

std::unique_ptr<EditorHost> MakeEditorHost(const std::string& format, const std::string& modulePath)
{
  // An empty path selects the module built with the tests.
  const std::string path = modulePath.empty() ? BuiltModulePath(format) : modulePath;
  if (format == "vst3")
    return std::make_unique<Vst3Host>(path);
  // Any format other than "vst3" gets the VST 2.4 host.
  return std::make_unique<Vst2Host>(path);
}

} // namespace tavrel::test
