// The Windows VST3 module, loaded the way a Windows host loads it: LoadLibraryW,
// InitDll, GetPluginFactory, then only the VST3 interfaces.
#include "Checks.h"
#include "EditorHostWindow.h"
#include "HostApplication.h"
#include "HostUnknown.h"
#include "MemoryStream.h"
#include "ParameterChanges.h"
#include "Signal.h"
#include "Win32Module.h"
#include "WinFiles.h"
#include "core/PluginConfig.h"

#include <travesty/audio_processor.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/view.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tavrel::wintest {

namespace {

constexpr double kSampleRate = 44100.0;
constexpr int kBlock = 256;
constexpr size_t kDefaultStateSize = 595;
constexpr v3_param_id kThresholdId = 0;

using InitDllFunction = bool (*)();
using GetPluginFactoryFunction = v3_plugin_factory** (*)();

// One host application, handed to every component's initialize call.
render::HostApplication gHost;

// One plug-in object from the factory, seen through three interfaces. The component is created,
// and the processor and controller are queried from that same object. When creation fails, all
// three stay null, Usable is false and the destructor does nothing.
struct Instance
{
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;

  Instance(v3_plugin_factory** factory, const v3_tuid classId)
  {
    void* object = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, classId, v3_component_iid, &object) != V3_OK || !object)
      return;
    component = static_cast<v3_component**>(object);
    // Initialized with the host before the other interfaces are queried.
    v3_cpp_obj_initialize(component, gHost.Interface());
    v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor);
    // A failed query leaves its pointer null, which Usable reports.
    v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller);
  }

  ~Instance()
  {
    if (!component)
      return;
    // Terminated first, while every reference is still held. Then each queried reference is
    // released, and the component's own reference last.
    v3_cpp_obj_terminate(component);
    if (controller)
      v3_cpp_obj_unref(controller);
    if (processor)
      v3_cpp_obj_unref(processor);
    v3_cpp_obj_unref(component);
  }

  bool Usable() const { return component && processor && controller; }

  bool Start(int channels)
  {
    // Mono is the single speaker bit M; stereo is the bits L and R together. One input bus and one
    // output bus take the same arrangement.
    v3_speaker_arrangement arrangement = channels == 1 ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_64, kBlock, kSampleRate};
    // The steps run in the order set-up needs, and && stops at the first that fails, so later
    // steps are not called after a failure.
    return v3_cpp_obj(processor)->set_bus_arrangements(processor, &arrangement, 1, &arrangement, 1) == V3_OK &&
           v3_cpp_obj(processor)->setup_processing(processor, &setup) == V3_OK &&
           v3_cpp_obj(component)->set_active(component, true) == V3_OK &&
           v3_cpp_obj(processor)->set_processing(processor, true) == V3_OK;
  }

  void Stop()
  {
    // Undoes Start in reverse order: processing goes off before the component is deactivated.
    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
  }

  // One block of a sine; returns the output, empty when processing failed.
  Channels Process(int channels, render::ParameterChanges* changes = nullptr)
  {
    Channels in = SineBlock(channels, kBlock);
    Channels out = SilentBlock(channels, kBlock);
    std::vector<double*> inPointers, outPointers;
    for (int c = 0; c < channels; ++c)
    {
      inPointers.push_back(in[size_t(c)].data());
      outPointers.push_back(out[size_t(c)].data());
    }
    v3_audio_bus_buffers inBus{};
    inBus.num_channels = channels;
    inBus.channel_buffers_64 = inPointers.data();
    v3_audio_bus_buffers outBus{};
    outBus.num_channels = channels;
    outBus.channel_buffers_64 = outPointers.data();
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_64;
    data.nframes = kBlock;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    // Without changes, no parameter queue is passed.
    data.input_params = changes ? changes->Interface() : nullptr;
    // An empty result holds no sample, so CarriesSignal reports false for it.
    if (v3_cpp_obj(processor)->process(processor, &data) != V3_OK)
      return {};
    return out;
  }

  std::vector<uint8_t> GetState()
  {
    render::MemoryStream stream;
    // The memory stream collects what the component writes; a failed call gives an empty state.
    if (v3_cpp_obj(component)->get_state(component, stream.Interface()) != V3_OK)
      return {};
    return stream.bytes;
  }

  v3_result SetState(const std::vector<uint8_t>& bytes)
  {
    render::MemoryStream stream;
    // The component reads the state from a stream holding a copy of the given bytes.
    stream.bytes = bytes;
    return v3_cpp_obj(component)->set_state(component, stream.Interface());
  }
};

// Checks the factory's description and fills classInfo for the calls that follow.
void CheckFactory(CheckLog& log, v3_plugin_factory** factory, v3_class_info_2& classInfo)
{
  v3_factory_info factoryInfo{};
  log.Expect(v3_cpp_obj(factory)->get_factory_info(factory, &factoryInfo) == V3_OK, "factory information");
  log.Expect(std::strcmp(factoryInfo.vendor, "Tavrel") == 0, "factory vendor Tavrel");
  log.Expect(factoryInfo.flags == 16, "factory flags: Unicode class information");
  log.Expect(v3_cpp_obj(factory)->num_classes(factory) == 1, "exactly one class");

  v3_plugin_factory_2** factory2 = nullptr;
  if (!log.Expect(v3_cpp_obj_query_interface(factory, v3_plugin_factory_2_iid, &factory2) == V3_OK && factory2,
                  "the factory is an IPluginFactory2"))
    return;
  log.Expect(v3_cpp_obj(factory2)->get_class_info_2(factory2, 0, &classInfo) == V3_OK, "extended class information");
  // The reference from the query is released as soon as the class information is read.
  v3_cpp_obj_unref(factory2);

  log.Expect(std::strcmp(classInfo.category, "Audio Module Class") == 0, "category Audio Module Class");
  log.Expect(std::strcmp(classInfo.name, "TavrelT510") == 0, "class name TavrelT510");
  log.Expect(std::strcmp(classInfo.sub_categories, "Fx|Dynamics") == 0, "sub-categories Fx|Dynamics");
  log.Expect(std::strcmp(classInfo.version, "1.0.0") == 0, "version 1.0.0");
  log.Expect(std::strcmp(classInfo.sdk_version, "VST 3.7.7") == 0, "SDK version VST 3.7.7");
  log.Expect(classInfo.cardinality == 0x7FFFFFFF && classInfo.class_flags == 2, "cardinality and class flags");

  // The COM-compatible order: the first word and the halves of the second
  // little-endian, the maker code and the plug-in code big-endian.
  const uint8_t expected[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 0x54, 0x76, 0x6C, 0x72,
                                uint8_t(kPluginCode >> 24), uint8_t(kPluginCode >> 16), uint8_t(kPluginCode >> 8),
                                uint8_t(kPluginCode)};
  log.Expect(std::memcmp(classInfo.class_id, expected, 16) == 0, "class ID in the Windows byte order");
}

void CheckInstance(CheckLog& log, v3_plugin_factory** factory, const v3_tuid classId)
{
  // Starting without the settings folder lets the next checks show that the instance creates it.
  // Queued timer messages are drained so the tick check sees only this instance's timer.
  RemoveFolder(SettingsFolderPath());
  DispatchQueuedTimerMessages();
  {
    Instance plugin(factory, classId);
    if (!log.Expect(plugin.Usable(), "instance with component, processor and controller"))
      return;
    log.Expect(IsFolder(SettingsFolderPath()), "construction made the settings folder in the local app data");
    // TimerTickArrives pumps WM_TIMER messages on this thread, so a tick shows the timer belongs
    // to the thread that created the instance.
    log.Expect(TimerTickArrives(), "the instance's idle timer ticks on the constructing thread");

    v3_tuid controllerClass{};
    log.Expect(v3_cpp_obj(plugin.component)->get_controller_class_id(plugin.component, controllerClass) ==
                 v3_result(0x80004001),
               "no separate controller class: E_NOTIMPL");

    const std::vector<uint8_t> defaults = plugin.GetState();
    log.Expect(defaults.size() == kDefaultStateSize, "default state is 595 bytes, got " + std::to_string(defaults.size()));

    // Mono first, then stereo, each through its own start, one block and stop; a failed set-up
    // skips that bus's processing.
    for (const int channels : {1, 2})
    {
      const std::string bus = channels == 1 ? "mono" : "stereo";
      if (!log.Expect(plugin.Start(channels), bus + " set-up"))
        continue;
      log.Expect(CarriesSignal(plugin.Process(channels)), bus + " processing gives a finite, non-silent output");
      plugin.Stop();
    }

    render::ParameterChanges changes;
    // The threshold goes to 0.25 at sample offset 0 of the next block, delivered through the
    // processor's parameter input.
    changes.AddPoint(kThresholdId, 0, 0.25);
    plugin.Start(2);
    plugin.Process(2, &changes);
    plugin.Stop();
    const std::vector<uint8_t> changed = plugin.GetState();
    log.Expect(changed.size() > 4 && changed != defaults, "a threshold change shows in the state");

    // A second instance from the same factory and class receives the changed state.
    Instance copy(factory, classId);
    log.Expect(copy.Usable() && copy.SetState(changed) == V3_OK, "another instance takes the state");
    log.Expect(copy.GetState() == changed, "state round trip gives the same bytes");
    // Both interfaces belong to one object, so the state set on the component is expected to show
    // through the controller.
    log.Expect(std::abs(v3_cpp_obj(copy.controller)->get_parameter_normalised(copy.controller, kThresholdId) - 0.25) < 1e-12,
               "the controller shows the restored threshold");
  }
  // Both instances were destroyed at the end of the block. Ticks queued before that are drained,
  // and then none may come within a few timer periods.
  DispatchQueuedTimerMessages();
  log.Expect(NoTimerTickArrives(), "released instances tick no more");
}

// The host's frame around an editor view. It grants every size the view
// asks for and tells the view its new size, as hosts do.
struct EditorFrame
{
  // Laid out as the frame's interface: the unknown functions first, then the frame's own.
  struct Vtable
  {
    v3_funknown unknown;
    v3_plugin_frame frame;
  };

  // Must stay the first member, because Interface hands out this object's address as the interface
  // pointer, which the plug-in reads as a pointer to this vtable.
  const Vtable* vtable;
  uint32_t refCount = 1;
  // The sizes the view has asked for, in order.
  std::vector<SIZE> requests;

  EditorFrame();
  static bool Implements(const v3_tuid iid)
  {
    return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid);
  }
  v3_plugin_frame** Interface() { return reinterpret_cast<v3_plugin_frame**>(this); }
};

constexpr EditorFrame::Vtable kEditorFrameVtable{
  render::HostUnknown<EditorFrame>(),
  {[](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
    // A request for the rectangle 0, 0, 1200, 900 is recorded as 1200 by 900, then passed straight
    // back to the view's on_size, so each request is granted.
    static_cast<EditorFrame*>(self)->requests.push_back({rect->right - rect->left, rect->bottom - rect->top});
    return v3_cpp_obj(view)->on_size(view, rect);
  }}};

EditorFrame::EditorFrame() : vtable(&kEditorFrameVtable) {}

SIZE ViewSize(v3_plugin_view** view)
{
  v3_view_rect rect{};
  // The rectangle starts at zero, so a view that does not fill it in gives 0 by 0.
  v3_cpp_obj(view)->get_size(view, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The view attached to a window of ours and removed again, twice: the
// second opening must find everything as the first did.
void CheckEditor(CheckLog& log, v3_plugin_factory** factory, const v3_tuid classId, unsigned dpi)
{
  Instance plugin(factory, classId);
  if (!log.Expect(plugin.Usable(), "instance for the editor"))
    return;
  EditorHostWindow host;
  for (const char* label : {"opening 1: ", "opening 2: "})
  {
    // A new view is made for each opening and released at the end of it.
    v3_plugin_view** view = v3_cpp_obj(plugin.controller)->create_view(plugin.controller, "editor");
    if (!log.Expect(view != nullptr, std::string(label) + "the controller makes the editor view"))
      return;
    log.Expect(v3_cpp_obj(view)->is_platform_type_supported(view, "HWND") == V3_OK &&
                 v3_cpp_obj(view)->is_platform_type_supported(view, "X11EmbedWindowID") != V3_OK,
               std::string(label) + "the view takes an HWND and nothing else");
    const SIZE before = ViewSize(view);
    log.Expect(before.cx == 800 && before.cy == 600, std::string(label) + "the view's size is 800 by 600");

    // A new frame for each opening, so its requests hold only this opening's.
    EditorFrame frame;
    // The frame is set before attaching, so size requests made while attaching reach it.
    v3_cpp_obj(view)->set_frame(view, frame.Interface());
    if (log.Expect(v3_cpp_obj(view)->attached(view, host.Handle(), "HWND") == V3_OK,
                   std::string(label) + "the view attaches to the host's window"))
    {
      CheckOpenEditor(log, label, host, dpi, {frame.requests, ViewSize(view)});
      // Taken before removal, so the closed check can tell this window is gone.
      const HWND editorWindow = host.EditorChild();
      log.Expect(v3_cpp_obj(view)->removed(view) == V3_OK, std::string(label) + "the view is removed");
      CheckClosedEditor(log, label, host, editorWindow);
    }
    // Released whether or not attaching worked.
    v3_cpp_obj_unref(view);
  }
}

} // namespace

void CheckVst3Module(CheckLog& log, const std::wstring& modulePath, unsigned editorDpi)
{
  log.BeginGroup("VST3 module");
  Win32Module module(modulePath);
  if (!log.Expect(module.IsLoaded(), "LoadLibraryW loads the module"))
    return;
  // ExitDll has the same signature as InitDll, so one function type serves both.
  const auto initDll = module.Find<InitDllFunction>("InitDll");
  const auto exitDll = module.Find<InitDllFunction>("ExitDll");
  const auto getPluginFactory = module.Find<GetPluginFactoryFunction>("GetPluginFactory");
  if (!log.Expect(initDll && exitDll && getPluginFactory, "exports InitDll, ExitDll and GetPluginFactory"))
    return;
  log.Expect(!module.Find<InitDllFunction>("ModuleEntry"), "exports no Linux module entry");
  // InitDll runs before the factory is asked for, as a Windows host does.
  log.Expect(initDll(), "InitDll succeeds");

  v3_plugin_factory** factory = getPluginFactory();
  if (log.Expect(factory != nullptr, "GetPluginFactory gives a factory"))
  {
    // Two calls gave the factory twice; one release here and one at the end match them.
    log.Expect(getPluginFactory() == factory, "a second call gives the same factory");
    v3_cpp_obj_unref(factory);

    v3_class_info_2 classInfo{};
    // The class information filled here gives the class ID that the instance and editor checks
    // create.
    CheckFactory(log, factory, classInfo);
    CheckInstance(log, factory, classInfo.class_id);
    CheckEditor(log, factory, classInfo.class_id, editorDpi);
    v3_cpp_obj_unref(factory);
  }
  // ExitDll comes last, after every instance and view made by the checks above has been released.
  log.Expect(exitDll(), "ExitDll succeeds");
}

} // namespace tavrel::wintest
