/*
 * Gives the plug-in a byte stream held in memory: a vector of bytes and a read-write position,
 * reached through a static function table whose pointer comes first in the object. Reads stop at
 * the end, writes grow the vector, and seeks may move past the end but never before the start.
 */
#include "MemoryStream.h"

#include "HostUnknown.h"

#include <algorithm>
#include <cstring>

namespace render {
namespace {

MemoryStream& Self(void* self)
{
  return *static_cast<MemoryStream*>(self);
}

v3_result Read(void* self, void* buffer, int32_t numBytes, int32_t* bytesRead)
{
  MemoryStream& stream = Self(self);
  // A position past the end leaves nothing to read.
  const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(stream.bytes.size()) - stream.position);
  // A negative request reads nothing; asking for 10 with 4 left reads 4.
  const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(numBytes, 0, available));
  if (count > 0)
    std::memcpy(buffer, stream.bytes.data() + stream.position, static_cast<size_t>(count));
  stream.position += count;
  if (bytesRead)
    *bytesRead = count;
  return V3_OK;
}

v3_result Write(void* self, void* buffer, int32_t numBytes, int32_t* bytesWritten)
{
  MemoryStream& stream = Self(self);
  if (numBytes < 0)
    return V3_INVALID_ARG;
  // Writing past the end grows the vector, filling any gap with zero bytes.
  const size_t end = static_cast<size_t>(stream.position) + static_cast<size_t>(numBytes);
  if (end > stream.bytes.size())
    stream.bytes.resize(end);
  if (numBytes > 0)
    std::memcpy(stream.bytes.data() + stream.position, buffer, static_cast<size_t>(numBytes));
  stream.position += numBytes;
  if (bytesWritten)
    *bytesWritten = numBytes;
  return V3_OK;
}

v3_result Seek(void* self, int64_t offset, int32_t mode, int64_t* result)
{
  MemoryStream& stream = Self(self);
  int64_t base = 0;
  switch (mode)
  {
    case V3_SEEK_SET: base = 0; break;
    case V3_SEEK_CUR: base = stream.position; break;
    case V3_SEEK_END: base = static_cast<int64_t>(stream.bytes.size()); break;
    default: return V3_INVALID_ARG;
  }
  // Only positions before the start are refused; seeking past the end is allowed.
  if (base + offset < 0)
    return V3_INVALID_ARG;
  stream.position = base + offset;
  if (result)
    *result = stream.position;
  return V3_OK;
}

v3_result Tell(void* self, int64_t* position)
{
  if (!position)
    return V3_INVALID_ARG;
  *position = Self(self).position;
  return V3_OK;
}

constexpr MemoryStream::Vtable kVtable{HostUnknown<MemoryStream>(), {Read, Write, Seek, Tell}};

} // namespace

MemoryStream::MemoryStream() : vtable(&kVtable) {}

bool MemoryStream::Implements(const v3_tuid iid)
{
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_bstream_iid);
}

} // namespace render
