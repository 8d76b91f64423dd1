/*
 * Wraps the host's byte-stream table for reading and writing plug-in state: whole chunks, single
 * 32-bit integers and absolute seeks. Writes and seeks ignore the counts and result the stream
 * reports.
 */
#include "iplug/vst3/Vst3StateStream.h"

namespace iplug::vst3 {

namespace {

// ReadStreamInPieces reads at most this many bytes per call.
constexpr int32_t kReadPieceSize = 128;

v3_bstream* Functions(v3_bstream** stream) { return v3_cpp_obj(stream); }

} // namespace

void ReadStreamInPieces(v3_bstream** stream, ByteChunk& chunk, bool keepFailedReads)
{
  uint8_t piece[kReadPieceSize];
  for (;;)
  {
    int32_t bytesRead = 0;
    const v3_result result = Functions(stream)->read(stream, piece, kReadPieceSize, &bytesRead);
    // A count outside 1 to 128 ends reading whatever the result says, so PutBytes never gets a
    // bogus length.
    if (bytesRead <= 0 || bytesRead > kReadPieceSize)
      break;
    if (result != V3_OK && !keepFailedReads)
      break;
    chunk.PutBytes(piece, bytesRead);
  }
}

void WriteChunkToStream(v3_bstream** stream, const ByteChunk& chunk)
{
  int32_t written = 0;
  Functions(stream)->write(stream, const_cast<uint8_t*>(chunk.GetData()), chunk.Size(), &written);
}

void WriteInt32ToStream(v3_bstream** stream, int32_t value)
{
  int32_t written = 0;
  Functions(stream)->write(stream, &value, int32_t(sizeof value), &written);
}

void SeekStream(v3_bstream** stream, int64_t position)
{
  int64_t reached = 0;
  Functions(stream)->seek(stream, position, V3_SEEK_SET, &reached);
}

bool ReadInt32FromStream(v3_bstream** stream, int32_t& value)
{
  int32_t read = 0;
  int32_t v = 0;
  // A short or failed read returns false and leaves value untouched.
  if (Functions(stream)->read(stream, &v, int32_t(sizeof v), &read) != V3_OK || read != int32_t(sizeof v))
    return false;
  value = v;
  return true;
}

} // namespace iplug::vst3
