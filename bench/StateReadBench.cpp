// Time to read a saved state into an instance: the default state, and three
// states of 20 MB: one whose "params" opens 10 million arrays (refused),
// and two with their values beside a flat array or one long string
// (applied). Bytes per second counts the chunk's bytes.
#include "tests/unit/HugeStates.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tavrel::test::DeeplyNestedState;
using tavrel::test::StateWithFlatArray;
using tavrel::test::StateWithLongString;

iplug::ByteChunk DefaultState(std::vector<double>&)
{
  tavrel::TavrelT510 writer{iplug::InstanceInfo{}};
  iplug::ByteChunk chunk;
  writer.WriteStateChunk(chunk);
  return chunk;
}

iplug::ByteChunk NestedState(std::vector<double>&) { return DeeplyNestedState(); }

void BM_ReadState(benchmark::State& state, iplug::ByteChunk (*make)(std::vector<double>&))
{
  tavrel::TavrelT510 plugin{iplug::InstanceInfo{}};
  std::vector<double> held;
  const iplug::ByteChunk chunk = make(held);
  for (auto _ : state)
    benchmark::DoNotOptimize(plugin.ReadStateChunk(chunk, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * chunk.Size());
}

BENCHMARK_CAPTURE(BM_ReadState, default_state, DefaultState);
BENCHMARK_CAPTURE(BM_ReadState, nested_10M_deep_refused, NestedState)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadState, flat_array_20MB_applied, StateWithFlatArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadState, string_20MB_applied, StateWithLongString)->Unit(benchmark::kMillisecond);

} // namespace
