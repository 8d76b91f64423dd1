// Program files: the VST 2 "fxp" layout around the plug-in's own state.
// The outer fields are big-endian; the framework chunk header inside them
// and the state block keep their little-endian form.
#include "iplug/platform/FileWriteByRename.h"
#include "iplug/IPlugAPIBase.h"
#include "iplug/platform/RegularFileRead.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace iplug {

namespace {

constexpr uint32_t kChunkMagic = FourCC("CcnK");
constexpr uint32_t kOpaqueChunkKind = FourCC("FPCh");
constexpr uint32_t kParamListKind = FourCC("FxCk");
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kChunkHeaderMagic = FourCC("tffp");
constexpr uint32_t kChunkHeaderVersion = 0x00010000;

constexpr int kByteSizeOffset = 4;
constexpr int kKindOffset = 8;
constexpr int kFormatVersionOffset = 12;
constexpr int kPluginCodeOffset = 16;
constexpr int kPluginVersionOffset = 20;
constexpr int kParamCountOffset = 24;
constexpr int kProgramNameOffset = 28;
constexpr int kProgramNameSize = 28;
constexpr int kParamListOffset = 56;
constexpr int kChunkSizeOffset = 56;
constexpr int kChunkOffset = 60;
constexpr int kStateBlockOffset = 68;
constexpr int kShortestFile = 20;

// A program file is its 72-byte header and one state document of well under
// 1 KiB, whichever values it holds. 64 KiB leaves room for a document that a
// person has laid out by hand, and anything larger is not a program file of
// this plug-in: refusing it before reading keeps a stray huge file from
// costing seconds and gigabytes.
constexpr size_t kLargestProgramFile = 64 * 1024;

void StoreBE32(uint8_t* p, uint32_t value)
{
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

// Callers check that the four bytes are there.
uint32_t GetBE32(const ByteChunk& chunk, int pos)
{
  const uint8_t* p = chunk.GetData() + pos;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Everything before the state block. The byte size and the chunk size are
// left for the caller to fill in once the state is appended. The name field
// holds at most 27 bytes and a zero, so a longer slot name is cut; without a
// current slot the field stays all zero.
std::array<uint8_t, kStateBlockOffset> MakeHeader(uint32_t uniqueID, int version, int nParams, const PresetSlot* slot)
{
  std::array<uint8_t, kStateBlockOffset> header{};
  StoreBE32(&header[0], kChunkMagic);
  StoreBE32(&header[kKindOffset], kOpaqueChunkKind);
  StoreBE32(&header[kFormatVersionOffset], kFormatVersion);
  StoreBE32(&header[kPluginCodeOffset], uniqueID);
  StoreBE32(&header[kPluginVersionOffset], uint32_t(DecimalVersion(version)));
  StoreBE32(&header[kParamCountOffset], uint32_t(nParams));
  if (slot)
    std::memcpy(&header[kProgramNameOffset], slot->name, strnlen(slot->name, kProgramNameSize - 1));
  StoreBE32(&header[kChunkOffset], kChunkHeaderMagic);
  const uint32_t v = kChunkHeaderVersion;
  const uint8_t versionLE[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::memcpy(&header[kChunkOffset + 4], versionLE, 4);
  return header;
}

// A field without a zero is a name of all 28 bytes.
std::string GetProgramName(const ByteChunk& chunk)
{
  if (!chunk.Holds(kProgramNameOffset, kProgramNameSize))
    return {};
  const char* field = reinterpret_cast<const char*>(chunk.GetData()) + kProgramNameOffset;
  return std::string(field, strnlen(field, kProgramNameSize));
}

bool ReadWholeFile(const std::string& path, ByteChunk& chunk)
{
  const std::optional<std::string> bytes = ReadRegularFile(path, kLargestProgramFile);
  if (!bytes)
    return false;
  chunk.PutBytes(bytes->data(), int(bytes->size()));
  return true;
}

bool IsOurProgramFile(const ByteChunk& chunk, uint32_t uniqueID)
{
  return chunk.Size() >= kShortestFile && GetBE32(chunk, 0) == kChunkMagic && GetBE32(chunk, kFormatVersionOffset) == kFormatVersion &&
         GetBE32(chunk, kPluginCodeOffset) == uniqueID;
}

// Where the state block starts: after the framework header when there is
// one, else right after the chunk size; -1 when the file ends before that.
int StateBlockPosition(const ByteChunk& chunk)
{
  if (chunk.Size() < kChunkOffset)
    return -1;
  if (chunk.Holds(kChunkOffset, 4) && GetBE32(chunk, kChunkOffset) == kChunkHeaderMagic)
    return chunk.Size() >= kStateBlockOffset ? kStateBlockOffset : -1;
  return kChunkOffset;
}

} // namespace

bool IPlugAPIBase::WriteProgramFile(const std::string& path)
{
  if (path.empty())
    return false;

  ByteChunk chunk;
  const auto header = MakeHeader(GetUniqueID(), GetPluginVersion(), NParams(), GetPreset(GetCurrentPresetIdx()));
  chunk.PutBytes(header.data(), int(header.size()));
  WriteStateChunk(chunk);
  StoreBE32(chunk.GetData() + kByteSizeOffset, uint32_t(chunk.Size()));
  StoreBE32(chunk.GetData() + kChunkSizeOffset, uint32_t(chunk.Size() - kChunkOffset));

  const std::string_view bytes(reinterpret_cast<const char*>(chunk.GetData()), size_t(chunk.Size()));
  const int error = WriteFileByRename(path, bytes);
  if (error != 0)
  {
    std::printf("Error %d \n", error);
    return false;
  }
  return true;
}

bool IPlugAPIBase::ReadProgramFile(const std::string& path)
{
  ByteChunk chunk;
  if (!ReadWholeFile(path, chunk) || !IsOurProgramFile(chunk, GetUniqueID()))
    return false;

  const std::string programName = GetProgramName(chunk);
  const uint32_t kind = GetBE32(chunk, kKindOffset);
  if (kind == kOpaqueChunkKind)
  {
    // A state the reader refuses has changed nothing: the load failed.
    if (ReadStateChunk(chunk, StateBlockPosition(chunk)) < 0)
      return false;
  }
  else if (kind == kParamListKind)
  {
    // A short list sets the parameters it holds; the others keep their values.
    for (int i = 0; i < NParams() && chunk.Holds(kParamListOffset + 4 * i, 4); ++i)
    {
      const uint32_t bits = GetBE32(chunk, kParamListOffset + 4 * i);
      float normalized;
      std::memcpy(&normalized, &bits, sizeof normalized);
      GetParam(i)->SetNormalized(normalized);
    }
  }
  else
  {
    return false;
  }

  StoreCurrentPreset(programName.c_str());
  RecallPreset(GetCurrentPresetIdx());
  InformHostOfPresetChange();
  return true;
}

} // namespace iplug
