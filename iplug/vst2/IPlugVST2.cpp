/*
 * Connects the VST 2.4 effect record to the plug-in. The constructor fills the record with static
 * entry points and a pointer back to the instance, and each entry point recovers the instance
 * through that pointer before calling the member. Outgoing notifications go through CallHost.
 * Audio comes in host buffers of any length. It is cut into slices no longer than the prepared
 * buffers, after the host's transport state has been read.
 */
#include "iplug/vst2/IPlugVST2.h"

#include <algorithm>

namespace iplug {

namespace {

// The constructor sets effect_internal to this, so a record handed to the host leads back to its
// own instance.
IPlugVST2* Instance(vst_effect* effect) { return static_cast<IPlugVST2*>(effect->effect_internal); }

int32_t EffectFlags(const Config& config)
{
  // Both precisions are announced because the record always supplies a float and a double
  // processing entry.
  int32_t flags = vst2::kFlagCanReplacing | vst2::kFlagCanDoubleReplacing;
  if (config.plugHasUI)
    flags |= vst2::kFlagHasEditor;
  if (config.plugDoesChunks)
    flags |= vst2::kFlagProgramChunks;
  if (config.plugType == PluginKind::Instrument)
    flags |= vst2::kFlagIsSynth;

  // At most eight channel configurations are read; any with exactly one input marks the effect as
  // able to take mono.
  ChannelIOConfig channelIO[8];
  const int n = ParseChannelIO(config.channelIOStr, channelIO, 8);
  if (std::any_of(channelIO, channelIO + n, [](const ChannelIOConfig& io) { return io.nIn == 1; }))
    flags |= vst2::kFlagCanMono;
  return flags;
}

} // namespace

IPlugVST2::IPlugVST2(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
  , mHostCallback(reinterpret_cast<vst2::HostCallback>(info.hostCallback))
{
  mEffect.magic_number = int32_t(FourCC("VstP"));
  mEffect.control = DispatchFromHost;
  mEffect.set_parameter = SetParameterFromHost;
  mEffect.get_parameter = GetParameterForHost;
  mEffect.num_programs = config.nPresets;
  mEffect.num_params = config.nParams;
  mEffect.num_inputs = MaxNInChans();
  mEffect.num_outputs = MaxNOutChans();
  mEffect.flags = EffectFlags(config);
  mEffect.delay = GetLatency();
  mEffect._unknown_float_00 = 1.0f; // the input/output ratio
  mEffect.effect_internal = this;
  mEffect.unique_id = int32_t(config.uniqueID);
  mEffect.version = DecimalVersion(config.vendorVersion);
  mEffect.process_float = ProcessReplacing;
  mEffect.process_double = ProcessDoubleReplacing;

  // The connections start at the largest channel counts the configuration allows, and the buffers
  // are sized for them at the current block size.
  SetChannelConnections(MaxNInChans(), MaxNOutChans());
  mBuffers.Resize(MaxNInChans(), MaxNOutChans(), GetBlockSize());
}

intptr_t IPlugVST2::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  // Without a host callback every request answers 0, so notifications are dropped and the time
  // query reads as missing.
  return mHostCallback ? mHostCallback(&mEffect, opcode, index, value, ptr, opt) : 0;
}

void IPlugVST2::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // The automate call carries the value in the float argument, narrowed from the normalized
  // double.
  CallHost(vst2::kHostAutomate, paramIdx, 0, nullptr, float(normalizedValue));
}

void IPlugVST2::BeginInformHostOfParamChange(int paramIdx) { CallHost(vst2::kHostBeginEdit, paramIdx, 0, nullptr, 0.0f); }

void IPlugVST2::EndInformHostOfParamChange(int paramIdx) { CallHost(vst2::kHostEndEdit, paramIdx, 0, nullptr, 0.0f); }

void IPlugVST2::InformHostOfPresetChange() { CallHost(vst2::kHostUpdateDisplay, 0, 0, nullptr, 0.0f); }

void IPlugVST2::ResizeHostEditorWindow(int width, int height)
{
  // The size request passes the width as the index and the height as the value.
  CallHost(vst2::kHostSizeWindow, width, height, nullptr, 0.0f);
}

// Nothing may leave the module, and a request that cannot be met is
// answered with 0.
intptr_t IPlugVST2::DispatchFromHost(vst_effect* effect, VST_EFFECT_OPCODE opcode, int32_t index, intptr_t value,
                                     void* ptr, float opt)
{
  try
  {
    return Instance(effect)->Dispatch(opcode, index, value, ptr, opt);
  }
  catch (...)
  {
    return 0;
  }
}

void IPlugVST2::SetParameterFromHost(vst_effect* effect, uint32_t index, float value)
{
  IPlugVST2* plugin = Instance(effect);
  // Indices at or past the parameter count are ignored here, and the getter below reads them as 0.
  if (index < uint32_t(plugin->NParams()))
    plugin->SetParameterValueFromHost(int(index), value);
}

float IPlugVST2::GetParameterForHost(vst_effect* effect, uint32_t index)
{
  const IPlugVST2* plugin = Instance(effect);
  return index < uint32_t(plugin->NParams()) ? float(plugin->GetParam(int(index))->GetNormalized()) : 0.0f;
}

void IPlugVST2::SetParameterValueFromHost(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  param->SetNormalized(normalizedValue);
  EnqueueParamValueForPage(paramIdx);
  HandleParameterChange(paramIdx, kHost, -1);
}

void IPlugVST2::ProcessReplacing(vst_effect* effect, const float* const* inputs, float** outputs, int32_t nFrames)
{
  Instance(effect)->ProcessFloat(inputs, outputs, nFrames);
}

void IPlugVST2::ProcessDoubleReplacing(vst_effect* effect, const double* const* inputs, double** outputs,
                                       int32_t nFrames)
{
  Instance(effect)->ProcessDouble(inputs, outputs, nFrames);
}

void IPlugVST2::UpdateTransport()
{
  const auto* timeInfo = reinterpret_cast<const vst2::TimeInfo*>(CallHost(vst2::kHostGetTime, 0, 0, nullptr, 0.0f));
  // A null time record counts as a stopped transport.
  SetTransportIsRunning(timeInfo && (timeInfo->flags & vst2::kTimeTransportPlaying));
}

// The plug-in works on 64-bit copies of the connected inputs, in slices no
// longer than the block size the host set. The host's own buffers are never
// written except for the connected outputs.
void IPlugVST2::ProcessFloat(const float* const* inputs, float** outputs, int nFrames)
{
  UpdateTransport();
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  // A slice size of 0 would never advance, so nothing is processed then. For example, 1000 frames
  // with 512-frame buffers run as 512, then 488.
  for (int start = 0; start < nFrames && mBuffers.MaxFrames() > 0; start += mBuffers.MaxFrames())
  {
    const int frames = std::min(mBuffers.MaxFrames(), nFrames - start);
    mBuffers.LoadInputs(const_cast<float* const*>(inputs), nIn, start, frames);
    // The connected outputs are copied in before processing and written back afterwards, at the
    // same start offset as the inputs.
    mBuffers.LoadOutputs(outputs, nOut, start, frames);
    ProcessBlock(mBuffers.Inputs(), mBuffers.Outputs(), frames);
    mBuffers.StoreOutputs(outputs, nOut, start, frames);
  }
}

void IPlugVST2::ProcessDouble(const double* const* inputs, double** outputs, int nFrames)
{
  UpdateTransport();
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  for (int start = 0; start < nFrames && mBuffers.MaxFrames() > 0; start += mBuffers.MaxFrames())
  {
    const int frames = std::min(mBuffers.MaxFrames(), nFrames - start);
    mBuffers.LoadInputs(const_cast<double* const*>(inputs), nIn, start, frames);
    // In double precision the outputs point straight into the host's buffers at this slice's
    // start, so nothing needs storing after ProcessBlock.
    mBuffers.PointOutputsAtHost(outputs, nOut, start);
    ProcessBlock(mBuffers.Inputs(), mBuffers.Outputs(), frames);
  }
}

} // namespace iplug
