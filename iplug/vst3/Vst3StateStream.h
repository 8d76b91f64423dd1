#pragma once
#include "iplug/ByteChunk.h"
#include "iplug/vst3/Vst3Api.h"

namespace iplug::vst3 {

// Appends the stream's bytes from its current position to the chunk,
// reading 128 bytes at a time until a read delivers nothing or fails. The
// bytes of a failing read are dropped, unless keepFailedReads is set (for
// hosts whose streams report failure on a short final read).
void ReadStreamInPieces(v3_bstream** stream, ByteChunk& chunk, bool keepFailedReads);

void WriteChunkToStream(v3_bstream** stream, const ByteChunk& chunk);
void WriteInt32ToStream(v3_bstream** stream, int32_t value);

// Moves to a position counted from the stream's beginning.
void SeekStream(v3_bstream** stream, int64_t position);

// True only when the stream delivered all four bytes.
bool ReadInt32FromStream(v3_bstream** stream, int32_t& value);

} // namespace iplug::vst3
