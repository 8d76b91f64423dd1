#include "iplug/vst2/IPlugVST2.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace iplug {

namespace {

// Header in front of both chunks: magic, then the framework's chunk version.
constexpr int32_t kChunkMagic = 0x70666674;
constexpr int32_t kChunkVersion = 0x00010000;
constexpr int kHeaderSize = 8;

bool IsBank(int32_t index) { return index == 0; }

} // namespace

intptr_t IPlugVST2::GetChunk(int32_t index, void** data)
{
  if (!data)
    return 0;
  ByteChunk& chunk = IsBank(index) ? mBankChunk : mProgramChunk;
  chunk.Clear();
  chunk.Put(&kChunkMagic);
  chunk.Put(&kChunkVersion);
  if (IsBank(index))
  {
    StoreCurrentPreset();
    WriteBankBody(chunk);
  }
  else
    WriteStateChunk(chunk);

  if (chunk.Size() == 0)
    return 0;
  *data = chunk.GetData();
  return chunk.Size();
}

intptr_t IPlugVST2::SetChunk(int32_t index, intptr_t size, const void* data)
{
  if (!data || size < 0 || size > std::numeric_limits<int32_t>::max())
    return 0;
  ByteChunk& chunk = IsBank(index) ? mBankChunk : mProgramChunk;
  chunk.Resize(int(size));
  // A host may hand back the very buffer a get request gave it.
  if (size > 0)
    std::memmove(chunk.GetData(), data, size_t(size));

  // A chunk without our header is taken as a bare state block.
  int32_t magic = 0;
  const bool hasMagic = chunk.Get(&magic, 0) >= 0 && magic == kChunkMagic;
  int pos = 0;
  if (hasMagic)
    pos = chunk.Size() >= kHeaderSize ? kHeaderSize : -1;

  int32_t version = 0;
  if (IsBank(index) && hasMagic && chunk.Get(&version, 4) >= 0 && version >= kChunkVersion)
  {
    if (ReadBankBody(chunk, kHeaderSize) < 0)
      return 0;
    SendAllParameterValues();
    return 1;
  }

  pos = ReadStateChunk(chunk, pos);
  StoreCurrentPreset();
  if (pos < 0)
    return 0;
  SendAllParameterValues();
  return 1;
}

// One record per preset slot: name length, name, filled flag, and the state
// block when the slot holds one.
void IPlugVST2::WriteBankBody(ByteChunk& chunk) const
{
  for (int i = 0; i < NPresets(); ++i)
  {
    const PresetSlot* slot = GetPreset(i);
    const int32_t nameLength = int32_t(strnlen(slot->name, kPresetNameLength));
    chunk.Put(&nameLength);
    chunk.PutBytes(slot->name, nameLength);
    const uint8_t filled = slot->initialized ? 1 : 0;
    chunk.Put(&filled);
    if (slot->initialized)
      chunk.PutChunk(slot->chunk);
  }
}

// Reads the slots in order while the position stays valid; a slot whose
// record breaks off keeps what it had. Ends by recalling the current slot.
// A slot state that the state reader refuses refuses the bank: the slots
// get back the records they had, and none is recalled.
int IPlugVST2::ReadBankBody(const ByteChunk& chunk, int startPos)
{
  std::vector<PresetSlot> kept;
  for (int i = 0; i < NPresets(); ++i)
    kept.push_back(*GetPreset(i));

  int pos = startPos;
  std::string name;
  for (int i = 0; i < NPresets() && pos >= 0; ++i)
  {
    PresetSlot* slot = GetPreset(i);

    int32_t nameLength = 0;
    if (chunk.Get(&nameLength, pos) >= 0)
    {
      if (nameLength <= 0)
        name.clear();
      else if (chunk.Holds(pos + 4, nameLength))
      {
        const char* bytes = reinterpret_cast<const char*>(chunk.GetData()) + pos + 4;
        name.assign(bytes, strnlen(bytes, size_t(nameLength)));
      }
      const int64_t next = int64_t(pos) + 4 + nameLength;
      pos = next >= 0 && next <= chunk.Size() ? int(next) : -1;
    }
    else
      pos = -1;
    slot->SetName(name);

    if (pos < 0 || pos >= chunk.Size())
    {
      pos = -1;
      if (!slot->initialized)
        break;
    }
    else
    {
      uint8_t filled = 0;
      pos = chunk.Get(&filled, pos);
      slot->initialized = filled != 0;
      if (!filled)
        continue;
    }

    const int result = ReadStateChunk(chunk, pos);
    if (result < 0)
    {
      for (int j = 0; j < NPresets(); ++j)
        *GetPreset(j) = kept[size_t(j)];
      return -1;
    }
    if (result >= 1)
    {
      slot->chunk.Clear();
      WriteStateChunk(slot->chunk);
    }
    pos = result;
  }

  RecallPreset(GetCurrentPresetIdx());
  return pos;
}

} // namespace iplug
