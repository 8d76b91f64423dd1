#pragma once
// The analog stage's processing for one stage (V = double) or two stages
// side by side in the lanes of SSE2 registers (V = TwoLanes), written once
// for both: each lane rounds exactly as the double code does.
#include "dsp/AnalogStage.h"
#include "dsp/TwoLanes.h"

#include <cstdint>

namespace tavrel::analog_lanes {

constexpr double kOutputLift = 1.25458;
// 1 - 2 tanh(0.5) with the exact tanh: centres the biased saturator's
// output around zero up to the small offset the output high-pass removes.
constexpr double kSaturatorCentre = 0.07576568547998053;
// Keeps the high-pass input off exact zero.
constexpr double kHighPassOffset = 1e-23;

// The stages that run together, one per lane: a single stage with V =
// double, two with V = TwoLanes. Load gathers one field of every stage into
// the lanes, Store hands the lanes back.
template <typename V>
struct StageGroup;

template <>
struct StageGroup<double>
{
  AnalogStage& stage;

  template <typename Part, typename T>
  double Load(Part part, double T::*field) const
  {
    return part(stage).*field;
  }
  template <typename Part, typename T>
  void Store(Part part, double T::*field, double value) const
  {
    part(stage).*field = value;
  }
  template <typename Get>
  double Each(Get get) const
  {
    return get(stage);
  }
};

template <>
struct StageGroup<TwoLanes>
{
  AnalogStage& first;
  AnalogStage& second;

  template <typename Part, typename T>
  TwoLanes Load(Part part, double T::*field) const
  {
    return TwoLanes(part(first).*field, part(second).*field);
  }
  template <typename Part, typename T>
  void Store(Part part, double T::*field, TwoLanes value) const
  {
    part(first).*field = value.Lane0();
    part(second).*field = value.Lane1();
  }
  template <typename Get>
  TwoLanes Each(Get get) const
  {
    return TwoLanes(get(first), get(second));
  }
};

template <typename V>
V RationalTanhOf(V v)
{
  const V s = v * v;
  const V a = Abs(v);
  const V g = (((V(0.0139332362248817) * s) * s + V(0.757118539838817)) * s * a + (a + V(0.773062670268356))) * v;
  return g / (Abs(g) + V(0.795956503022967));
}

template <typename V>
V UnitClipOf(V v)
{
  return Abs(V(0.5) * v + V(0.5)) - Abs(V(0.5) * v - V(0.5));
}

// A high-pass of every stage in the group, its state in locals for a block.
template <typename V>
struct HighPassLanes
{
  template <typename Part>
  HighPassLanes(const StageGroup<V>& group, Part part)
    : b0(group.Load(part, &OnePoleHighPass::b0))
    , b1(group.Load(part, &OnePoleHighPass::b1))
    , a1(group.Load(part, &OnePoleHighPass::a1))
    , prevIn(group.Load(part, &OnePoleHighPass::prevIn))
    , prevOut(group.Load(part, &OnePoleHighPass::prevOut))
  {
  }
  template <typename Part>
  void StoreTo(const StageGroup<V>& group, Part part) const
  {
    group.Store(part, &OnePoleHighPass::prevIn, prevIn);
    group.Store(part, &OnePoleHighPass::prevOut, prevOut);
  }

  V Step(V x)
  {
    const V u = x + V(kHighPassOffset);
    const V y = (b0 * u + b1 * prevIn) + a1 * prevOut;
    prevIn = u;
    prevOut = y;
    return y;
  }

  V b0, b1, a1, prevIn, prevOut;
};

// An emphasis shelf of every stage in the group, as above.
template <typename V>
struct ShelfLanes
{
  template <typename Part>
  ShelfLanes(const StageGroup<V>& group, Part part)
    : b0(group.Load(part, &LowShelf::b0))
    , b1(group.Load(part, &LowShelf::b1))
    , b2(group.Load(part, &LowShelf::b2))
    , a1(group.Load(part, &LowShelf::a1))
    , a2(group.Load(part, &LowShelf::a2))
    , x1(group.Load(part, &LowShelf::x1))
    , x2(group.Load(part, &LowShelf::x2))
    , y1(group.Load(part, &LowShelf::y1))
    , y2(group.Load(part, &LowShelf::y2))
  {
  }
  template <typename Part>
  void StoreTo(const StageGroup<V>& group, Part part) const
  {
    group.Store(part, &LowShelf::x1, x1);
    group.Store(part, &LowShelf::x2, x2);
    group.Store(part, &LowShelf::y1, y1);
    group.Store(part, &LowShelf::y2, y2);
  }

  V Step(V x)
  {
    const V y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  V b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

// The hiss generators of the group: two words per stage, wrapping modulo
// 2^32; Next gives the second word as a signed value, before its update.
template <typename V>
struct NoiseLanes;

template <>
struct NoiseLanes<double>
{
  explicit NoiseLanes(const StageGroup<double>& group) : a(group.stage.noise.stateA), b(group.stage.noise.stateB) {}
  void StoreTo(const StageGroup<double>& group) const
  {
    group.stage.noise.stateA = a;
    group.stage.noise.stateB = b;
  }
  double Next()
  {
    a ^= b;
    const double value = static_cast<int32_t>(b);
    b += a;
    return value;
  }
  uint32_t a, b;
};

template <>
struct NoiseLanes<TwoLanes>
{
  explicit NoiseLanes(const StageGroup<TwoLanes>& group)
    : a(_mm_setr_epi32(int(group.first.noise.stateA), int(group.second.noise.stateA), 0, 0))
    , b(_mm_setr_epi32(int(group.first.noise.stateB), int(group.second.noise.stateB), 0, 0))
  {
  }
  void StoreTo(const StageGroup<TwoLanes>& group) const
  {
    group.first.noise.stateA = uint32_t(_mm_cvtsi128_si32(a));
    group.second.noise.stateA = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(a, 4)));
    group.first.noise.stateB = uint32_t(_mm_cvtsi128_si32(b));
    group.second.noise.stateB = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(b, 4)));
  }
  TwoLanes Next()
  {
    a = _mm_xor_si128(a, b);
    const TwoLanes value = _mm_cvtepi32_pd(b);
    b = _mm_add_epi32(b, a);
    return value;
  }
  __m128i a, b;
};

// Where the group's samples come from and go: one buffer per stage.
template <typename V>
V LoadSample(double* const* buffers, int i);
template <>
inline double LoadSample<double>(double* const* buffers, int i)
{
  return buffers[0][i];
}
template <>
inline TwoLanes LoadSample<TwoLanes>(double* const* buffers, int i)
{
  return TwoLanes(buffers[0][i], buffers[1][i]);
}
inline void StoreSample(double* const* buffers, int i, double x) { buffers[0][i] = x; }
inline void StoreSample(double* const* buffers, int i, TwoLanes x)
{
  buffers[0][i] = x.Lane0();
  buffers[1][i] = x.Lane1();
}

// Samples per chunk: each step runs over a chunk before the next, so that
// the filters' recurrences of neighbouring steps overlap in the processor
// instead of one sample's long way through every step holding up the next.
constexpr int kChunk = 8;

// The whole stage over a group, its state in locals until StoreTo: headroom, input
// high-pass, emphasis saturation, gain and biased saturator, lift, hiss,
// output high-pass, headroom back and the final clip. Each filter sees its
// samples in the same order as when every step runs over the block in turn,
// so the results are the same.
template <typename V, bool Analog, bool Hiss>
class StageLanes
{
public:
  explicit StageLanes(const StageGroup<V>& group)
    : mGroup(group)
    , mInputScale(group.Each([](AnalogStage& stage) { return 1.0 / stage.headroomGain; }))
    , mHeadroom(group.Each([](AnalogStage& stage) { return stage.headroomGain; }))
    , mGain(group.Each([](AnalogStage& stage) { return double(stage.gain); }))
    , mHissScale(group.Each([](AnalogStage& stage) { return double(stage.noise.scale) * stage.noiseLevel; }))
    , mInputHighPass(group, Input)
    , mOutputHighPass(group, Output)
    , mShelves{{group, Shelf<0>}, {group, Shelf<1>}, {group, Shelf<2>}, {group, Shelf<3>}}
    , mNoise(group)
  {
  }

  // Hands the filter and generator states back to the stages.
  void StoreTo() const
  {
    mInputHighPass.StoreTo(mGroup, Input);
    mOutputHighPass.StoreTo(mGroup, Output);
    mShelves[0].StoreTo(mGroup, Shelf<0>);
    mShelves[1].StoreTo(mGroup, Shelf<1>);
    mShelves[2].StoreTo(mGroup, Shelf<2>);
    mShelves[3].StoreTo(mGroup, Shelf<3>);
    if constexpr (Hiss)
      mNoise.StoreTo(mGroup);
  }

  template <int C>
  void Run(V (&x)[C])
  {
    for (V& v : x)
      v = v * mInputScale;
    for (V& v : x)
      v = mInputHighPass.Step(v);
    if constexpr (Analog)
    {
      for (V& v : x)
        v = mShelves[0].Step(v);
      for (V& v : x)
        v = mShelves[1].Step(v);
      for (V& v : x)
      {
        const V h = V(0.5) * RationalTanhOf(v);
        v = Abs(h + V(0.5)) - Abs(h - V(0.5));
      }
      for (V& v : x)
        v = mShelves[2].Step(v);
      for (V& v : x)
        v = mShelves[3].Step(v);
    }
    for (V& v : x)
      v = v * mGain;
    if constexpr (Analog)
      for (V& v : x)
      {
        const V f = V(0.5) * v + V(0.5);
        const V y = ClipOr(f, RationalTanhOf(f));
        v = ((y + y) - V(1.0)) + V(kSaturatorCentre);
      }
    for (V& v : x)
      v = v * V(kOutputLift);
    if constexpr (Hiss)
      for (V& v : x)
        v = v + mNoise.Next() * mHissScale;
    for (V& v : x)
      v = mOutputHighPass.Step(v);
    for (V& v : x)
      v = v * mHeadroom;
    if constexpr (Analog)
      for (V& v : x)
        v = UnitClipOf(v);
  }

private:
  static OnePoleHighPass& Input(AnalogStage& stage) { return stage.inputHighPass; }
  static OnePoleHighPass& Output(AnalogStage& stage) { return stage.outputHighPass; }
  template <int S>
  static LowShelf& Shelf(AnalogStage& stage)
  {
    return stage.emphasis.sections[S];
  }

  const StageGroup<V> mGroup;
  const V mInputScale;
  const V mHeadroom;
  const V mGain;
  const V mHissScale;
  HighPassLanes<V> mInputHighPass;
  HighPassLanes<V> mOutputHighPass;
  ShelfLanes<V> mShelves[4];
  NoiseLanes<V> mNoise;
};

template <typename V, bool Analog, bool Hiss>
void RunStages(const StageGroup<V>& group, double* const* buffers, int n)
{
  StageLanes<V, Analog, Hiss> lanes(group);
  int i = 0;
  for (; i + kChunk <= n; i += kChunk)
  {
    V x[kChunk];
    for (int k = 0; k < kChunk; ++k)
      x[k] = LoadSample<V>(buffers, i + k);
    lanes.Run(x);
    for (int k = 0; k < kChunk; ++k)
      StoreSample(buffers, i + k, x[k]);
  }
  for (; i < n; ++i)
  {
    V x[1] = {LoadSample<V>(buffers, i)};
    lanes.Run(x);
    StoreSample(buffers, i, x[0]);
  }
  lanes.StoreTo();
}

template <typename V>
inline void RunStages(const StageGroup<V>& group, double* const* buffers, int n, bool analog, bool hiss)
{
  if (analog)
    hiss ? RunStages<V, true, true>(group, buffers, n) : RunStages<V, true, false>(group, buffers, n);
  else
    hiss ? RunStages<V, false, true>(group, buffers, n) : RunStages<V, false, false>(group, buffers, n);
}

} // namespace tavrel::analog_lanes
