#include "iplug/vst2/IPlugVST2.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace iplug {

namespace {

// Header in front of both chunks: magic, then the framework's chunk version.
constexpr int32_t kChunkMagic = 0x70666674;
constexpr int32_t kChunkVersion = 0x00010000;
constexpr int kHeaderSize = 8;

bool IsBank(int32_t index) { return index == 0; }

// A name length, the name, the filled flag and, for a filled slot, its
// state: read whole, for every slot in slot order, before anything is
// applied. Nothing when any record breaks off or holds a state that the
// reader refuses, so that such a bank is refused whole.
std::optional<std::vector<BankProgram>> ReadBankPrograms(const IPluginBase& plugin, const ByteChunk& chunk, int pos)
{
  std::vector<BankProgram> programs(size_t(plugin.NPresets()));
  for (BankProgram& program : programs)
  {
    int32_t nameLength = 0;
    if (chunk.Get(&nameLength, pos) < 0)
      return std::nullopt;
    if (nameLength > 0)
    {
      if (!chunk.Holds(pos + 4, nameLength))
        return std::nullopt;
      const char* bytes = reinterpret_cast<const char*>(chunk.GetData()) + pos + 4;
      program.name.assign(bytes, strnlen(bytes, size_t(nameLength)));
    }

    // A negative length moves the flag back into the record.
    const int64_t flagPos = int64_t(pos) + 4 + nameLength;
    uint8_t filled = 0;
    if (flagPos < 0 || chunk.Get(&filled, int(flagPos)) < 0)
      return std::nullopt;
    pos = int(flagPos) + 1;
    if (!filled)
      continue;

    program.state = plugin.ReadStateValues(chunk, pos);
    if (!program.state)
      return std::nullopt;
    pos = program.state->endPos;
  }
  return programs;
}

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
    const std::optional<std::vector<BankProgram>> programs = ReadBankPrograms(*this, chunk, kHeaderSize);
    if (!programs)
      return 0;
    ApplyBank(*programs);
    SendAllParameterValues();
    return 1;
  }

  if (ReadStateChunk(chunk, pos) < 0)
    return 0;
  StoreCurrentPreset();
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

// Slot by slot, each filled one's state applied and stored as the state
// writer writes it; an empty slot keeps the state it held. Ends by
// recalling the current slot.
void IPlugVST2::ApplyBank(const std::vector<BankProgram>& programs)
{
  for (int i = 0; i < NPresets(); ++i)
  {
    const BankProgram& program = programs[size_t(i)];
    PresetSlot* slot = GetPreset(i);
    slot->SetName(program.name);
    slot->initialized = program.state.has_value();
    if (program.state)
    {
      ApplyState(*program.state);
      slot->chunk.Clear();
      WriteStateChunk(slot->chunk);
    }
  }
  RecallPreset(GetCurrentPresetIdx());
}

} // namespace iplug
