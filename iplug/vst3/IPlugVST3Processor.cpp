/*
 * Runs the audio-processing side of the VST3 object. SetupProcessing accepts 32- or 64-bit
 * samples, sizes the buffers and applies the sample rate. Each Process call marks its thread and
 * output change list for its duration, applies the last input value of each parameter queue,
 * updates the transport state, and then either copies input to output when the host bypasses or
 * runs ProcessAudio in slices no longer than the set-up block size. AddOutputParameterChange
 * writes only while a process call is under way.
 */
#include "iplug/vst3/IPlugVST3.h"

#include <algorithm>

namespace iplug {

namespace {

int BusChannels(const v3_audio_bus_buffers* buses, int32_t nBuses, int maxChannels)
{
  // Only the first bus counts, clamped to the plug-in's maximum: 6 channels with a maximum of 2
  // give 2, and a negative count or no buses gives 0.
  return nBuses > 0 && buses ? std::clamp(int(buses[0].num_channels), 0, maxChannels) : 0;
}

} // namespace

v3_result IPlugVST3::SetupProcessing(const v3_process_setup* setup)
{
  // Any other sample size is refused before anything is resized.
  if (!setup || (setup->symbolic_sample_size != V3_SAMPLE_32 && setup->symbolic_sample_size != V3_SAMPLE_64))
    return V3_FALSE;
  mBuffers.Resize(MaxNInChans(), MaxNOutChans(), setup->max_block_size);
  ApplyProcessingSetup(setup->sample_rate, setup->max_block_size);
  return V3_OK;
}

v3_result IPlugVST3::Process(v3_process_data* data)
{
  if (!data)
    return V3_INVALID_ARG;

  mProcessingThread = std::this_thread::get_id();
  mOutputParamChanges = data->output_params;

  ApplyInputParameterChanges(data->input_params);
  if (data->ctx)
    SetTransportIsRunning((data->ctx->state & V3_PROCESS_CTX_PLAYING) != 0);

  v3_result result = V3_OK;
  const int nIn = BusChannels(data->inputs, data->num_input_buses, MaxNInChans());
  const int nOut = BusChannels(data->outputs, data->num_output_buses, MaxNOutChans());
  // A call without audio only delivers parameter changes.
  if (data->nframes > 0 && data->num_output_buses > 0 && data->outputs)
  {
    SetChannelConnections(nIn, nOut);
    // A zero bitset marks every output channel as carrying signal.
    data->outputs[0].channel_silence_bitset = 0;
    if (mHostBypassed)
      PassInputThrough(*data, nIn, nOut);
    else if (mBuffers.MaxFrames() > 0)
      ProcessAudio(*data, nIn, nOut);
    else
      result = V3_NOT_INITIALIZED;
  }

  mOutputParamChanges = nullptr;
  mProcessingThread = std::thread::id();
  return result;
}

// Each queue's last point is the value the block ends with.
void IPlugVST3::ApplyInputParameterChanges(v3_param_changes** changes)
{
  if (!changes)
    return;
  const int32_t nQueues = v3_cpp_obj(changes)->get_param_count(changes);
  for (int32_t q = 0; q < nQueues; ++q)
  {
    v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, q);
    if (!queue)
      continue;
    const int32_t nPoints = v3_cpp_obj(queue)->get_point_count(queue);
    int32_t offset = 0;
    double value = 0.0;
    // Only the last point is read; earlier points in the block are skipped, and the last point's
    // offset goes to the change handler.
    if (nPoints <= 0 || v3_cpp_obj(queue)->get_point(queue, nPoints - 1, &offset, &value) != V3_OK)
      continue;

    const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
    // The bypass sets only mHostBypassed and does not run the change handler.
    if (id == kBypassParamId)
    {
      mBypassParam.SetNormalized(value);
      mHostBypassed = mBypassParam.Bool();
    }
    else if (id < v3_param_id(NParams()))
    {
      GetParam(int(id))->SetNormalized(value);
      HandleParameterChange(int(id), kHost, offset);
    }
  }
}

void IPlugVST3::PassInputThrough(const v3_process_data& data, int nIn, int nOut) const
{
  // Output channels beyond the smaller count are not written.
  const int n = std::min(nIn, nOut);
  for (int c = 0; c < n; ++c)
  {
    const v3_audio_bus_buffers& in = data.inputs[0];
    const v3_audio_bus_buffers& out = data.outputs[0];
    if (data.symbolic_sample_size == V3_SAMPLE_64)
    {
      // When input and output share a buffer, processing in place, no copy is made.
      if (in.channel_buffers_64[c] != out.channel_buffers_64[c])
        std::copy_n(in.channel_buffers_64[c], data.nframes, out.channel_buffers_64[c]);
    }
    else if (in.channel_buffers_32[c] != out.channel_buffers_32[c])
      std::copy_n(in.channel_buffers_32[c], data.nframes, out.channel_buffers_32[c]);
  }
}

// The plug-in works on 64-bit copies of the host's inputs, in slices no
// longer than the block size the host set up.
void IPlugVST3::ProcessAudio(v3_process_data& data, int nIn, int nOut)
{
  const bool is64 = data.symbolic_sample_size == V3_SAMPLE_64;
  const v3_audio_bus_buffers* in = nIn > 0 ? &data.inputs[0] : nullptr;
  const v3_audio_bus_buffers& out = data.outputs[0];

  // With 1000 frames and MaxFrames 256, the slices are 256, 256, 256 and 232.
  for (int start = 0; start < data.nframes; start += mBuffers.MaxFrames())
  {
    const int frames = std::min(mBuffers.MaxFrames(), data.nframes - start);
    if (in && is64)
      mBuffers.LoadInputs(in->channel_buffers_64, nIn, start, frames);
    else if (in)
      mBuffers.LoadInputs(in->channel_buffers_32, nIn, start, frames);

    // 64-bit outputs are pointed straight at the host's buffers at the slice offset; 32-bit
    // outputs go through mBuffers and are stored back after the block.
    if (is64)
      mBuffers.PointOutputsAtHost(out.channel_buffers_64, nOut, start);
    else
      mBuffers.LoadOutputs(out.channel_buffers_32, nOut, start, frames);

    ProcessBlock(mBuffers.Inputs(), mBuffers.Outputs(), frames);

    if (!is64)
      mBuffers.StoreOutputs(out.channel_buffers_32, nOut, start, frames);
  }
}

void IPlugVST3::AddOutputParameterChange(int paramIdx, double normalizedValue)
{
  v3_param_changes** changes = mOutputParamChanges;
  // Outside a process call the list is null, and the change is dropped.
  if (!changes)
    return;
  v3_param_id id = v3_param_id(paramIdx);
  int32_t queueIndex = 0;
  v3_param_value_queue** queue = v3_cpp_obj(changes)->add_param_data(changes, &id, &queueIndex);
  if (!queue)
    return;
  int32_t pointIndex = 0;
  // The point goes at sample offset 0 of the block.
  v3_cpp_obj(queue)->add_point(queue, 0, normalizedValue, &pointIndex);
}

} // namespace iplug
