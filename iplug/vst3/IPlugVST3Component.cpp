#include "iplug/vst3/IPlugVST3.h"

#include "iplug/vst3/Vst3Speakers.h"
#include "iplug/vst3/Vst3StateStream.h"
#include "iplug/vst3/Vst3Strings.h"

#include <algorithm>
#include <optional>
#include <string>

namespace iplug {

// One main audio bus each way, no event buses.
int32_t IPlugVST3::GetBusCount(int32_t mediaType, int32_t direction) const
{
  if (mediaType != V3_AUDIO)
    return 0;
  return (direction == V3_INPUT ? MaxNInChans() : MaxNOutChans()) > 0 ? 1 : 0;
}

v3_result IPlugVST3::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const
{
  if (!info || index < 0 || index >= GetBusCount(mediaType, direction))
    return V3_INVALID_ARG;
  const bool input = direction == V3_INPUT;
  info->media_type = V3_AUDIO;
  info->direction = direction;
  info->channel_count = vst3::ChannelCount(input ? mInputArrangement : mOutputArrangement);
  vst3::CopyToUtf16(input ? "Input" : "Output", info->bus_name, 128);
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  return V3_OK;
}

v3_result IPlugVST3::ActivateBus(int32_t mediaType, int32_t direction, int32_t index) const
{
  return index >= 0 && index < GetBusCount(mediaType, direction) ? V3_OK : V3_INVALID_ARG;
}

v3_result IPlugVST3::SetBusArrangements(const v3_speaker_arrangement* inputs, int32_t nInputs,
                                        const v3_speaker_arrangement* outputs, int32_t nOutputs)
{
  if (nInputs != 1 || nOutputs != 1 || !inputs || !outputs)
    return V3_FALSE;
  const int nIn = vst3::ChannelCount(inputs[0]);
  const int nOut = vst3::ChannelCount(outputs[0]);
  const bool supported = std::any_of(mChannelIO.begin(), mChannelIO.end(),
                                     [&](const ChannelIOConfig& c) { return c.nIn == nIn && c.nOut == nOut; });
  if (!supported)
    return V3_FALSE;
  mInputArrangement = inputs[0];
  mOutputArrangement = outputs[0];
  return V3_OK;
}

v3_result IPlugVST3::GetBusArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const
{
  if (!arrangement || index < 0 || index >= GetBusCount(V3_AUDIO, direction))
    return V3_INVALID_ARG;
  *arrangement = direction == V3_INPUT ? mInputArrangement : mOutputArrangement;
  return V3_OK;
}

// The state block, then the host-bypass flag of the processing side as a
// 32-bit integer: what the host last delivered with its process calls, not
// what a restore put into the controller's bypass parameter.
v3_result IPlugVST3::GetComponentState(v3_bstream** stream)
{
  if (!stream)
    return V3_INVALID_ARG;
  ByteChunk chunk;
  WriteStateChunk(chunk);
  vst3::WriteChunkToStream(stream, chunk);
  vst3::WriteInt32ToStream(stream, mHostBypassed ? 1 : 0);
  return V3_OK;
}

// A complete state is the state block and the bypass flag after it; only
// once both are read whole is anything restored. A stream that ends
// before, or a block the reader refuses, changes nothing.
v3_result IPlugVST3::SetComponentState(v3_bstream** stream)
{
  if (!stream)
    return V3_INVALID_ARG;

  const std::string& host = GetHostName();
  const bool hostKeepsFailedReads =
    host.find("wavelab") != std::string::npos && host.find("wavelab elements") == std::string::npos;

  ByteChunk chunk;
  vst3::ReadStreamInPieces(stream, chunk, hostKeepsFailedReads);
  const std::optional<StateValues> state = ReadStateValues(chunk, 0);
  if (!state)
    return V3_FALSE;
  vst3::SeekStream(stream, state->endPos);

  int32_t bypass = 0;
  if (!vst3::ReadInt32FromStream(stream, bypass))
    return V3_FALSE;

  // The controller's parameters are the store the state is applied to.
  ApplyState(*state);
  mBypassParam.SetNormalized(double(bypass));
  SendAllParameterValues();
  return V3_OK;
}

} // namespace iplug
