#pragma once
#include "iplug/IParam.h"
#include "iplug/IPlugAPIBase.h"
#include "iplug/IPlugProcessor.h"
#include "iplug/InstanceInfo.h"
#include "iplug/RelaxedAtomic.h"
#include "iplug/vst3/Vst3Api.h"
#include "iplug/ProcessBuffers.h"

#include <atomic>
#include <thread>
#include <vector>

namespace iplug {

class IPlugVST3View;

// The plug-in base of the VST3 deliverables: one object that is at once the
// host's component, audio processor and edit controller (with the channel
// context listener and the run-loop timer beside them). The host holds it
// through reference-counted interface pointers; the last release destroys
// the plug-in.
class IPlugVST3 : public IPlugAPIBase, public IPlugProcessor
{
public:
  // The id under which hosts know the framework's own bypass parameter.
  static constexpr v3_param_id kBypassParamId = 65536;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // The audio processor interface, carrying the one reference that a new
  // instance starts with.
  v3_funknown** AudioProcessorInterface();

  // Changes made by the plug-in itself. On the thread inside the host's
  // process call they travel back with that call's output parameter
  // changes; from any other thread they go to the component handler.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  // The page's new editor size goes to the host through the view that
  // shows the page.
  void ResizeHostEditorWindow(int width, int height) override;

private:
  friend class IPlugVST3View;

  // The function tables the host calls through; they forward to the
  // operations below.
  struct Tables;
  // Points each interface record at its function table and at this object.
  void AttachInterfaces();

  // FUnknown
  v3_result QueryInterface(const v3_tuid iid, void** obj);
  uint32_t AddRef();
  uint32_t Release();

  // IPluginBase
  v3_result Initialize(v3_funknown** context);
  v3_result Terminate();

  // IComponent
  int32_t GetBusCount(int32_t mediaType, int32_t direction) const;
  v3_result GetBusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
  v3_result ActivateBus(int32_t mediaType, int32_t direction, int32_t index) const;
  v3_result GetComponentState(v3_bstream** stream);
  v3_result SetComponentState(v3_bstream** stream);

  // IAudioProcessor
  v3_result SetBusArrangements(const v3_speaker_arrangement* inputs, int32_t nInputs,
                               const v3_speaker_arrangement* outputs, int32_t nOutputs);
  v3_result GetBusArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const;
  v3_result SetupProcessing(const v3_process_setup* setup);
  v3_result Process(v3_process_data* data);

  // IEditController
  int32_t GetParameterCount() const;
  v3_result GetParameterInfo(int32_t index, v3_param_info* info) const;
  v3_result GetParamStringByValue(v3_param_id id, double normalized, int16_t* text) const;
  v3_result GetParamValueByString(v3_param_id id, const int16_t* text, double* normalized) const;
  double NormalizedParamToPlain(v3_param_id id, double normalized) const;
  double PlainParamToNormalized(v3_param_id id, double plain) const;
  double GetParamNormalized(v3_param_id id) const;
  v3_result SetParamNormalized(v3_param_id id, double normalized);
  v3_result SetComponentHandler(v3_component_handler** handler);
  // A new editor view, for the one view name hosts ask for; null for any
  // other name or a plug-in without an editor.
  v3_plugin_view** CreateView(const char* name);

  // IInfoListener
  v3_result SetChannelContextInfos(v3_attribute_list** list);

  // The idle timer runs on the host's run loop, when the host context or the
  // component handler offers one.
  void AttachToRunLoop(v3_funknown** hostObject);
  void DetachFromRunLoop();

  // The parameter a host id names (the plug-in's or the bypass), or null.
  IParam* ParamForId(v3_param_id id);
  const IParam* ParamForId(v3_param_id id) const;

  void ApplyInputParameterChanges(v3_param_changes** changes);
  void PassInputThrough(const v3_process_data& data, int nIn, int nOut) const;
  void ProcessAudio(v3_process_data& data, int nIn, int nOut);
  void AddOutputParameterChange(int paramIdx, double normalizedValue);
  bool OnProcessingThread() const;
  void ReleaseComponentHandler();

  vst3::InterfaceFace<IPlugVST3> mComponentFace;
  vst3::InterfaceFace<IPlugVST3> mProcessorFace;
  vst3::InterfaceFace<IPlugVST3> mControllerFace;
  vst3::InterfaceFace<IPlugVST3> mContextRequirementsFace;
  vst3::InterfaceFace<IPlugVST3> mInfoListenerFace;
  vst3::InterfaceFace<IPlugVST3> mTimerHandlerFace;
  std::atomic<uint32_t> mRefCount{1};

  std::vector<ChannelIOConfig> mChannelIO;
  v3_speaker_arrangement mInputArrangement = 0;
  v3_speaker_arrangement mOutputArrangement = 0;

  IParam mBypassParam;
  RelaxedAtomic<bool> mHostBypassed{false};
  RelaxedAtomic<v3_component_handler**> mComponentHandler{nullptr};
  v3_run_loop** mRunLoop = nullptr;
  // The views attached to a window of the host, oldest first. The page has
  // one web view, and the newest of them shows it.
  std::vector<IPlugVST3View*> mAttachedViews;

  // The thread running the current process call; empty between calls.
  RelaxedAtomic<std::thread::id> mProcessingThread{std::thread::id()};
  v3_param_changes** mOutputParamChanges = nullptr;
  ProcessBuffers mBuffers;
  bool mInitialized = false;
};

} // namespace iplug
