/*
 * Builds the function tables a VST3 host calls through and binds the plug-in's interface records
 * to them. Each table is filled once during this file's static initialization and shared by every
 * instance. AttachInterfaces points each face of one instance at its table, with that instance as
 * owner. A host call lands in a static entry of Tables, which recovers the instance from the face
 * with Self and forwards to it, so every face reaches one object and one reference count. Entries
 * that can allocate or throw run through Guarded, which turns exceptions into result codes before
 * they reach the host.
 */
#include "iplug/vst3/IPlugVST3.h"

#include <new>

namespace iplug {

// Entry points the host calls through the function tables. Each one finds
// the object behind the interface record and forwards; nothing thrown
// below them may cross into the host.
struct IPlugVST3::Tables
{
  // Reads the owner pointer stored after the table pointer in the face record the host passed, so
  // this works for any of the six faces.
  static IPlugVST3* Self(void* self) { return vst3::OwnerOf<IPlugVST3>(self); }

  // Runs the forwarded call and turns an escaping exception into a result code: an allocation
  // failure gives V3_NOMEM and anything else gives V3_INTERNAL_ERR. The operation must itself
  // return a v3_result.
  template <typename Operation>
  static v3_result Guarded(Operation&& operation)
  {
    try
    {
      return operation();
    }
    catch (const std::bad_alloc&)
    {
      // Caught before the catch-all so that running out of memory reports as such rather than as a
      // generic internal error.
      return V3_NOMEM;
    }
    catch (...)
    {
      return V3_INTERNAL_ERR;
    }
  }

  // FUnknown
  static v3_result V3_API QueryInterface(void* self, const v3_tuid iid, void** obj)
  {
    // A null out-pointer is rejected here, so the member QueryInterface can write through obj
    // unchecked.
    return obj ? Self(self)->QueryInterface(iid, obj) : v3_result(V3_INVALID_ARG);
  }
  // Reference counting is the instance's, so AddRef and Release through any face change the same
  // count.
  static uint32_t V3_API AddRef(void* self) { return Self(self)->AddRef(); }
  static uint32_t V3_API Release(void* self) { return Self(self)->Release(); }

  // IPluginBase
  static v3_result V3_API Initialize(void* self, v3_funknown** context)
  {
    // Guarded because initialization works with the host context and may allocate.
    return Guarded([&] { return Self(self)->Initialize(context); });
  }
  static v3_result V3_API Terminate(void* self) { return Self(self)->Terminate(); }

  // IComponent
  static v3_result V3_API GetControllerClassId(void*, v3_tuid) { return V3_NOT_IMPLEMENTED; }
  // Accepted and ignored: no I/O mode is stored.
  static v3_result V3_API SetIoMode(void*, int32_t) { return V3_OK; }
  static int32_t V3_API GetBusCount(void* self, int32_t mediaType, int32_t direction)
  {
    return Self(self)->GetBusCount(mediaType, direction);
  }
  static v3_result V3_API GetBusInfo(void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info)
  {
    return Self(self)->GetBusInfo(mediaType, direction, index, info);
  }
  static v3_result V3_API GetRoutingInfo(void*, v3_routing_info*, v3_routing_info*) { return V3_NOT_IMPLEMENTED; }
  // The on/off flag the host passes is not forwarded; the member receives only the media type,
  // direction and index.
  static v3_result V3_API ActivateBus(void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bool)
  {
    return Self(self)->ActivateBus(mediaType, direction, index);
  }
  // Activation is acknowledged without changing any state.
  static v3_result V3_API SetActive(void*, v3_bool) { return V3_OK; }
  static v3_result V3_API SetState(void* self, v3_bstream** stream)
  {
    // Restoring state reads and parses the host's stream, so failures are caught rather than left
    // to unwind into the host.
    return Guarded([&] { return Self(self)->SetComponentState(stream); });
  }
  static v3_result V3_API GetState(void* self, v3_bstream** stream)
  {
    // Guarded like SetState, since serializing fills a buffer that can fail to allocate.
    return Guarded([&] { return Self(self)->GetComponentState(stream); });
  }

  // IAudioProcessor
  static v3_result V3_API SetBusArrangements(void* self, v3_speaker_arrangement* inputs, int32_t nInputs,
                                             v3_speaker_arrangement* outputs, int32_t nOutputs)
  {
    // Counts and arrays pass through unchanged; the member checks them against the plug-in's
    // buses.
    return Self(self)->SetBusArrangements(inputs, nInputs, outputs, nOutputs);
  }
  static v3_result V3_API GetBusArrangement(void* self, int32_t direction, int32_t index, v3_speaker_arrangement* arr)
  {
    return Self(self)->GetBusArrangement(direction, index, arr);
  }
  static v3_result V3_API CanProcessSampleSize(void*, int32_t size)
  {
    // Accepts both 32-bit and 64-bit samples; any other size value answers V3_FALSE, not an error.
    return size == V3_SAMPLE_32 || size == V3_SAMPLE_64 ? V3_OK : V3_FALSE;
  }
  // The member's latency is converted to the unsigned count the interface returns.
  static uint32_t V3_API GetLatencySamples(void* self) { return uint32_t(Self(self)->GetLatency()); }
  static v3_result V3_API SetupProcessing(void* self, v3_process_setup* setup)
  {
    // Guarded because preparing for a new sample rate or block size may allocate buffers.
    return Guarded([&] { return Self(self)->SetupProcessing(setup); });
  }
  // Start and stop of processing are acknowledged without any action here.
  static v3_result V3_API SetProcessing(void*, v3_bool) { return V3_OK; }
  // Not guarded: the audio call forwards directly, with no try block around it.
  static v3_result V3_API Process(void* self, v3_process_data* data) { return Self(self)->Process(data); }
  // Tail length, converted to unsigned like the latency.
  static uint32_t V3_API GetTailSamples(void* self) { return uint32_t(Self(self)->GetTailSize()); }

  // IProcessContextRequirements
  static uint32_t V3_API GetProcessContextRequirements(void*) { return V3_PROCESS_CTX_NEED_TRANSPORT_STATE; }

  // IEditController. The controller keeps no state of its own: the
  // component's state holds everything.
  static v3_result V3_API SetControllerComponentState(void*, v3_bstream**) { return V3_OK; }
  static v3_result V3_API SetControllerState(void*, v3_bstream**) { return V3_OK; }
  static v3_result V3_API GetControllerState(void*, v3_bstream**) { return V3_OK; }
  // Controller entries from here read parameters through the same instance that processes audio.
  static int32_t V3_API GetParameterCount(void* self) { return Self(self)->GetParameterCount(); }
  static v3_result V3_API GetParameterInfo(void* self, int32_t index, v3_param_info* info)
  {
    return Self(self)->GetParameterInfo(index, info);
  }
  static v3_result V3_API GetParamStringByValue(void* self, v3_param_id id, double normalized, v3_str_128 text)
  {
    // Guarded because building the display text may allocate strings.
    return Guarded([&] { return Self(self)->GetParamStringByValue(id, normalized, text); });
  }
  static v3_result V3_API GetParamValueByString(void* self, v3_param_id id, int16_t* text, double* normalized)
  {
    // Parsing user text can allocate or throw, so it is guarded like the reverse conversion.
    return Guarded([&] { return Self(self)->GetParamValueByString(id, text, normalized); });
  }
  static double V3_API NormalizedParamToPlain(void* self, v3_param_id id, double normalized)
  {
    // Pure conversions between the normalized 0..1 range and the parameter's own range forward
    // without a guard.
    return Self(self)->NormalizedParamToPlain(id, normalized);
  }
  static double V3_API PlainParamToNormalized(void* self, v3_param_id id, double plain)
  {
    return Self(self)->PlainParamToNormalized(id, plain);
  }
  static double V3_API GetParamNormalized(void* self, v3_param_id id) { return Self(self)->GetParamNormalized(id); }
  static v3_result V3_API SetParamNormalized(void* self, v3_param_id id, double normalized)
  {
    // The result code comes from the member, which decides whether the id is known.
    return Self(self)->SetParamNormalized(id, normalized);
  }
  static v3_result V3_API SetComponentHandler(void* self, v3_component_handler** handler)
  {
    // The host's handler is handed to the instance.
    return Self(self)->SetComponentHandler(handler);
  }
  // IInfoListener
  static v3_result V3_API SetChannelContextInfos(void* self, v3_attribute_list** list)
  {
    // Guarded since reading the host's attribute list, such as the channel name, builds strings.
    return Guarded([&] { return Self(self)->SetChannelContextInfos(list); });
  }

  // ITimerHandler
  static void V3_API OnTimer(void* self) { Self(self)->GetIdleTimer().Tick(); }

  // Returns a pointer, not a v3_result, so Guarded cannot be used; any exception becomes a null
  // view, which tells the host no editor was made.
  static v3_plugin_view** V3_API CreateView(void* self, const char* name)
  {
    try
    {
      return Self(self)->CreateView(name);
    }
    catch (...)
    {
      return nullptr;
    }
  }

  // Every table begins with the same three entries, so a host that calls query_interface, ref or
  // unref through any face reaches the same object.
  static void FillUnknown(v3_funknown& t)
  {
    t.query_interface = QueryInterface;
    t.ref = AddRef;
    t.unref = Release;
  }

  // Only the component and the controller carry the plug-in base; the processor, context
  // requirements, info listener and timer tables do not.
  static void FillPluginBase(v3_plugin_base& t)
  {
    t.initialize = Initialize;
    t.terminate = Terminate;
  }

  static v3_component_cpp MakeComponent()
  {
    // Value-initialised so every entry not assigned below is null rather than indeterminate.
    v3_component_cpp t{};
    FillUnknown(t);
    FillPluginBase(t.base);
    // Component entries: buses, activation and the state the host saves and restores.
    t.comp.get_controller_class_id = GetControllerClassId;
    t.comp.set_io_mode = SetIoMode;
    t.comp.get_bus_count = GetBusCount;
    t.comp.get_bus_info = GetBusInfo;
    t.comp.get_routing_info = GetRoutingInfo;
    t.comp.activate_bus = ActivateBus;
    t.comp.set_active = SetActive;
    t.comp.set_state = SetState;
    t.comp.get_state = GetState;
    return t;
  }

  static v3_audio_processor_cpp MakeProcessor()
  {
    // Zeroed first as in MakeComponent; the processor's table has no initialize or terminate.
    v3_audio_processor_cpp t{};
    FillUnknown(t);
    t.proc.set_bus_arrangements = SetBusArrangements;
    t.proc.get_bus_arrangement = GetBusArrangement;
    t.proc.can_process_sample_size = CanProcessSampleSize;
    t.proc.get_latency_samples = GetLatencySamples;
    t.proc.setup_processing = SetupProcessing;
    t.proc.set_processing = SetProcessing;
    t.proc.process = Process;
    t.proc.get_tail_samples = GetTailSamples;
    return t;
  }

  static v3_edit_controller_cpp MakeController()
  {
    // The controller carries the plug-in base too, so a host may initialize it through this face
    // as well.
    v3_edit_controller_cpp t{};
    FillUnknown(t);
    FillPluginBase(t.base);
    t.ctrl.set_component_state = SetControllerComponentState;
    t.ctrl.set_state = SetControllerState;
    t.ctrl.get_state = GetControllerState;
    t.ctrl.get_parameter_count = GetParameterCount;
    t.ctrl.get_parameter_info = GetParameterInfo;
    // Entry names follow the interface's own British spelling; the functions they point to use the
    // framework's.
    t.ctrl.get_parameter_string_for_value = GetParamStringByValue;
    t.ctrl.get_parameter_value_for_string = GetParamValueByString;
    t.ctrl.normalised_parameter_to_plain = NormalizedParamToPlain;
    t.ctrl.plain_parameter_to_normalised = PlainParamToNormalized;
    t.ctrl.get_parameter_normalised = GetParamNormalized;
    t.ctrl.set_parameter_normalised = SetParamNormalized;
    t.ctrl.set_component_handler = SetComponentHandler;
    // CreateView is the controller's last entry and hands the host a new editor view.
    t.ctrl.create_view = CreateView;
    return t;
  }

  static v3_process_context_requirements_cpp MakeContextRequirements()
  {
    // Holds a single entry besides the three shared ones.
    v3_process_context_requirements_cpp t{};
    FillUnknown(t);
    t.req.get_process_context_requirements = GetProcessContextRequirements;
    return t;
  }

  // The info listener's table type is declared by this framework, since the travesty headers do
  // not provide it.
  static vst3::InfoListenerTable MakeInfoListener()
  {
    vst3::InfoListenerTable t{};
    FillUnknown(t);
    t.listener.setChannelContextInfos = SetChannelContextInfos;
    return t;
  }

  static v3_timer_handler_cpp MakeTimerHandler()
  {
    // The timer entry ticks the instance's idle timer; the view has a timer table of its own.
    v3_timer_handler_cpp t{};
    FillUnknown(t);
    t.timer.on_timer = OnTimer;
    return t;
  }

  // Declared const and static so one copy of each table serves every instance; faces only point at
  // them.
  static const v3_component_cpp kComponent;
  static const v3_audio_processor_cpp kProcessor;
  static const v3_edit_controller_cpp kController;
  static const v3_process_context_requirements_cpp kContextRequirements;
  static const vst3::InfoListenerTable kInfoListener;
  static const v3_timer_handler_cpp kTimerHandler;
};

// Defined outside the struct and built by the Make functions at static initialization, before any
// instance can attach.
const v3_component_cpp IPlugVST3::Tables::kComponent = MakeComponent();
const v3_audio_processor_cpp IPlugVST3::Tables::kProcessor = MakeProcessor();
const v3_edit_controller_cpp IPlugVST3::Tables::kController = MakeController();
const v3_process_context_requirements_cpp IPlugVST3::Tables::kContextRequirements = MakeContextRequirements();
const vst3::InfoListenerTable IPlugVST3::Tables::kInfoListener = MakeInfoListener();
const v3_timer_handler_cpp IPlugVST3::Tables::kTimerHandler = MakeTimerHandler();

// Each face stores this as owner, so the faces are valid only while the object stays at this
// address; the host receives the face addresses, never the tables.
void IPlugVST3::AttachInterfaces()
{
  mComponentFace = {&Tables::kComponent, this};
  mProcessorFace = {&Tables::kProcessor, this};
  mControllerFace = {&Tables::kController, this};
  mContextRequirementsFace = {&Tables::kContextRequirements, this};
  mInfoListenerFace = {&Tables::kInfoListener, this};
  mTimerHandlerFace = {&Tables::kTimerHandler, this};
}

} // namespace iplug
