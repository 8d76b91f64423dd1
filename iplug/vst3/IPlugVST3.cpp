/*
 * Holds the lifecycle and host-communication side of the VST3 object. The constructor parses the
 * channel configurations, sets default speaker arrangements and the bypass parameter, and attaches
 * the interface records. QueryInterface maps each interface id to one of those records and takes a
 * reference; the Release that brings the count to zero deletes the object. Initialize records the
 * host name and may attach the idle timer to a run loop; Terminate and the destructor detach it
 * and drop the component handler. Parameter changes made by the plug-in go to the host by one of
 * two routes, chosen by thread.
 */
#include "iplug/vst3/IPlugVST3.h"

#include "iplug/editor/IdleTimer.h"
#include "iplug/vst3/Vst3Speakers.h"
#include "iplug/vst3/Vst3Strings.h"

#include <cctype>

namespace iplug {

IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  ChannelIOConfig configs[8];
  // ParseChannelIO's returned count sets how many of the eight slots are kept.
  mChannelIO.assign(configs, configs + ParseChannelIO(config.channelIOStr, configs, 8));
  mInputArrangement = vst3::DefaultArrangement(MaxNInChans());
  mOutputArrangement = vst3::DefaultArrangement(MaxNOutChans());
  mBypassParam.InitBool("Bypass", false);
  AttachInterfaces();
}

IPlugVST3::~IPlugVST3()
{
  DetachFromRunLoop();
  ReleaseComponentHandler();
}

v3_result IPlugVST3::QueryInterface(const v3_tuid iid, void** obj)
{
  vst3::InterfaceFace<IPlugVST3>* face = nullptr;
  // FUnknown, the plug-in base and the component all share mComponentFace.
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
      v3_tuid_match(iid, v3_component_iid))
    face = &mComponentFace;
  else if (v3_tuid_match(iid, v3_audio_processor_iid))
    face = &mProcessorFace;
  else if (v3_tuid_match(iid, v3_edit_controller_iid))
    face = &mControllerFace;
  else if (v3_tuid_match(iid, v3_process_context_requirements_iid))
    face = &mContextRequirementsFace;
  else if (v3_tuid_match(iid, vst3::kInfoListenerIid))
    face = &mInfoListenerFace;
  else if (v3_tuid_match(iid, v3_timer_handler_iid))
    face = &mTimerHandlerFace;

  if (!face)
  {
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  // Every interface handed out carries a reference, which the caller must release.
  AddRef();
  *obj = face;
  return V3_OK;
}

// Returns the count after the increment, so 1 becomes 2.
uint32_t IPlugVST3::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t IPlugVST3::Release()
{
  // fetch_sub returns the old count, so subtracting one gives what remains: from 1 it is 0, the
  // object is deleted, and only the local value is used after that.
  const uint32_t remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (remaining == 0)
    delete this;
  return remaining;
}

v3_funknown** IPlugVST3::AudioProcessorInterface() { return reinterpret_cast<v3_funknown**>(&mProcessorFace); }

v3_result IPlugVST3::Initialize(v3_funknown** context)
{
  // A second Initialize without a Terminate between them returns V3_FALSE and changes nothing.
  if (mInitialized)
    return V3_FALSE;
  mInitialized = true;

  v3_host_application** app = nullptr;
  if (context && v3_cpp_obj_query_interface(context, v3_host_application_iid, &app) == V3_OK && app)
  {
    v3_str_128 name{};
    if (v3_cpp_obj(app)->get_name(app, name) == V3_OK)
    {
      // The name is lowercased so SetComponentState's host-name checks match whatever case the
      // host reports.
      std::string lower = vst3::Utf16ToUtf8(name, 128);
      for (char& c : lower)
        c = char(std::tolower(uint8_t(c)));
      SetHostName(lower);
    }
    // The query took a reference on the host application, which is dropped once the name is read.
    v3_cpp_obj_unref(app);
  }
  // The context is tried first; if it offers no run loop, SetComponentHandler tries the handler
  // later.
  AttachToRunLoop(context);

  OnParamReset(kReset);
  return V3_OK;
}

v3_result IPlugVST3::Terminate()
{
  DetachFromRunLoop();
  ReleaseComponentHandler();
  // Clearing the flag lets a later Initialize run again.
  mInitialized = false;
  return V3_OK;
}

bool IPlugVST3::OnProcessingThread() const { return mProcessingThread == std::this_thread::get_id(); }

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // mProcessingThread matches only during a Process call.
  if (OnProcessingThread())
  {
    AddOutputParameterChange(paramIdx, normalizedValue);
    return;
  }
  // If no handler has been set, the change is dropped.
  if (v3_component_handler** handler = mComponentHandler)
    v3_cpp_obj(handler)->perform_edit(handler, v3_param_id(paramIdx), normalizedValue);
}

// Gestures have no place in a process call's output changes.
void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  if (OnProcessingThread())
    return;
  if (v3_component_handler** handler = mComponentHandler)
    v3_cpp_obj(handler)->begin_edit(handler, v3_param_id(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (OnProcessingThread())
    return;
  if (v3_component_handler** handler = mComponentHandler)
    v3_cpp_obj(handler)->end_edit(handler, v3_param_id(paramIdx));
}

v3_result IPlugVST3::SetComponentHandler(v3_component_handler** handler)
{
  // Passing the same handler again leaves its reference count as it is.
  if (handler == mComponentHandler)
    return V3_OK;
  // The new handler is referenced before the old one is released.
  if (handler)
    v3_cpp_obj_ref(handler);
  ReleaseComponentHandler();
  mComponentHandler = handler;
  if (handler)
    AttachToRunLoop(reinterpret_cast<v3_funknown**>(handler));
  return V3_OK;
}

void IPlugVST3::ReleaseComponentHandler()
{
  // exchange clears the member and returns the old handler in one step, so each handler is
  // released once.
  if (v3_component_handler** handler = mComponentHandler.exchange(nullptr))
    v3_cpp_obj_unref(handler);
}

v3_result IPlugVST3::SetChannelContextInfos(v3_attribute_list** list)
{
  if (!list)
    return V3_INVALID_ARG;
  v3_str_128 name{};
  // The size passed is the buffer's size in bytes.
  if (v3_cpp_obj(list)->get_string(list, vst3::kChannelNameKey, name, sizeof name) == V3_OK)
    SetTrackName(vst3::Utf16ToUtf8(name, 128));
  return V3_OK;
}

void IPlugVST3::AttachToRunLoop(v3_funknown** hostObject)
{
  // Once attached, later sources are ignored, so the first host object that offers a run loop
  // wins.
  if (mRunLoop || !hostObject)
    return;
  v3_run_loop** runLoop = nullptr;
  if (v3_cpp_obj_query_interface(hostObject, v3_run_loop_iid, &runLoop) != V3_OK || !runLoop)
    return;
  auto** timer = reinterpret_cast<v3_timer_handler**>(&mTimerHandlerFace);
  // On success, the query's reference is kept in mRunLoop until DetachFromRunLoop; on failure it
  // is released at once.
  if (v3_cpp_obj(runLoop)->register_timer(runLoop, timer, IdleTimer::kIntervalMs) == V3_OK)
    mRunLoop = runLoop;
  else
    v3_cpp_obj_unref(runLoop);
}

void IPlugVST3::DetachFromRunLoop()
{
  if (!mRunLoop)
    return;
  // The timer is unregistered while the reference that keeps the run loop alive is still held.
  v3_cpp_obj(mRunLoop)->unregister_timer(mRunLoop, reinterpret_cast<v3_timer_handler**>(&mTimerHandlerFace));
  v3_cpp_obj_unref(mRunLoop);
  mRunLoop = nullptr;
}

} // namespace iplug
