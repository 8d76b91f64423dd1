#include "iplug/aax/IPlugAAX.h"

#include <algorithm>
#include <cstring>

namespace iplug {

using namespace aaxlite;

// One chunk: the state block, under the plug-in code.
AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, uint32_t* chunkId) const
{
  if (!chunkId)
    return AAX_ERROR_NULL_OBJECT;
  if (index != 0)
  {
    *chunkId = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkId = GetUniqueID();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(uint32_t chunkId, uint32_t* size)
{
  if (!size)
    return AAX_ERROR_NULL_OBJECT;
  if (chunkId != GetUniqueID())
  {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  ByteChunk state;
  WriteStateChunk(state);
  mReportedChunkSize = state.Size();
  *size = uint32_t(state.Size());
  return AAX_SUCCESS;
}

// The state is written anew. A host that asked for the size allocated the
// record for it, so a state that has grown since is cut to that size; a
// host that never asked gets the whole state.
AAX_Result IPlugAAX::GetChunk(uint32_t chunkId, PlugInChunk* chunk)
{
  if (chunkId != GetUniqueID())
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk)
    return AAX_ERROR_NULL_OBJECT;
  ByteChunk state;
  WriteStateChunk(state);
  const int reported = mReportedChunkSize;
  const int size = reported < 0 ? state.Size() : std::min(state.Size(), reported);
  chunk->size = size;
  std::memcpy(ChunkData(*chunk), state.GetData(), size_t(size));
  return AAX_SUCCESS;
}

// A state the reader takes is told to the host value by value, with the
// note that the state changed. One it refuses has changed nothing, and the
// answer says that the chunk was malformed.
AAX_Result IPlugAAX::SetChunk(uint32_t chunkId, const PlugInChunk* chunk)
{
  if (chunkId != GetUniqueID())
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk || chunk->size < 0)
    return AAX_ERROR_NULL_OBJECT;

  ByteChunk state;
  state.PutBytes(ChunkData(*chunk), chunk->size);
  if (ReadStateChunk(state, 0) < 0)
    return AAX_ERROR_MALFORMED_CHUNK;
  for (int i = 0; i < NParams(); ++i)
    SetParameterNormalizedValue(mParamIds[size_t(i)].c_str(), GetParam(i)->GetNormalized());
  SendAllParameterValues();
  ++mNumPlugInChanges;
  return AAX_SUCCESS;
}

// Equal when the record holds exactly the state block the current values
// give. Records of other chunks are no concern of ours.
AAX_Result IPlugAAX::CompareActiveChunk(const PlugInChunk* chunk, bool* isEqual)
{
  if (!chunk || !isEqual)
    return AAX_ERROR_NULL_OBJECT;
  if (chunk->chunkId != GetUniqueID())
  {
    *isEqual = true;
    return AAX_SUCCESS;
  }
  ByteChunk state;
  WriteStateChunk(state);
  *isEqual = chunk->size == state.Size() && std::memcmp(ChunkData(*chunk), state.GetData(), size_t(state.Size())) == 0;
  return AAX_SUCCESS;
}

} // namespace iplug
