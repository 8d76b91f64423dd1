// The 64-bit output of the audio path, pinned bit for bit: short renders of a
// generated signal through ProcessBlock, each folded into one hash of every
// output sample and of the meters after every block. Any change of
// arithmetic, order of operations or instruction selection that moves a
// single bit fails here.
#include "ProcessingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace tavrel::test {
namespace {

// Folds the bit patterns of doubles into a 64-bit FNV-1a hash.
class BitHash
{
public:
  void Add(double v)
  {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b)
    {
      mHash ^= (bits >> (8 * b)) & 0xffu;
      mHash *= 0x100000001b3u;
    }
  }
  uint64_t Value() const { return mHash; }

private:
  uint64_t mHash = 0xcbf29ce484222325u;
};

// Built from integer arithmetic and basic floating-point operations, no
// library functions, so the input is the same bits everywhere: segments of loud,
// silent, quiet, over-full-scale and very soft material, each decaying, made
// of a triangle and noise that differ per channel, with one infinity.
class GeneratedSignal
{
public:
  explicit GeneratedSignal(int segmentFrames) : mSegment(segmentFrames) {}

  void Fill(double** buffers, int nFrames)
  {
    static constexpr double kLevels[] = {0.9, 0.0, 0.05, 1.4, 0.3, 0.0003};
    for (int i = 0; i < nFrames; ++i, ++mFrame)
    {
      if (mFrame % mSegment == 0)
        mDecay = kLevels[(mFrame / mSegment) % 6];
      mDecay *= 0.99993896484375; // 1 - 2^-14
      for (int c = 0; c < 2; ++c)
      {
        const long period = c == 0 ? 97 : 331;
        const double phase = double(mFrame % period) / double(period);
        const double triangle = 4.0 * (phase < 0.5 ? phase : 1.0 - phase) - 1.0;
        mNoise = mNoise * 1664525u + 1013904223u;
        const double noise = double(int32_t(mNoise)) * 0x1p-31;
        buffers[c][i] = mDecay * (0.8 * triangle + 0.2 * noise);
      }
      if (mFrame == 3 * long(mSegment) + 5)
        buffers[0][i] = std::numeric_limits<double>::infinity();
    }
  }

private:
  int mSegment;
  long mFrame = 0;
  double mDecay = 0.0;
  uint32_t mNoise = 12345u;
};

using Settings = std::vector<std::pair<int, double>>;

struct Render
{
  const char* name;
  double rate;
  int blockSize;
  int nIn, nOut;
  Settings settings;
  // With each of the C library's exp and log variants (see ActiveLibm).
  uint64_t expected[2];
  // Frames per ProcessBlock call, in turn; empty means whole blocks.
  std::vector<int> calls = {};
  // Set halfway through the render.
  Settings midway = {};
};

constexpr int kOversampling2x = 1, kOversampling4x = 2, kOversampling8x = 3;

const Render kRenders[] = {
  {"stereo 48k Auto block 512", 48000, 512, 2, 2, {}, {0x486532e6d22f2735, 0xe79cf6dee08bc909}},
  {"stereo 48k Auto block 32", 48000, 32, 2, 2, {}, {0xe98742f82fc03cee, 0x200ae395ac9dc1f6}},
  {"mono 48k Auto block 512", 48000, 512, 1, 1, {}, {0xff301950efa9d9ba, 0xf4eee25a881cb430}},
  {"mono 44.1k 2x analog and hiss off", 44100, 32, 1, 1,
   {{kParamOversampling, kOversampling2x}, {kParamAnalog, 0}, {kParamHiss, 0}},
   {0xc39ba841e88ed59a, 0xb28547761894553a}},
  {"stereo 96k Auto odd block, dry/wet 40", 96000, 511, 2, 2,
   {{kParamDryWet, 40}},
   {0x492d2e2a4cb97973, 0x4464c9fb0ebdf0c7}},
  {"mono 22.05k 8x odd block", 22050, 17, 1, 1,
   {{kParamThreshold, -35}, {kParamRatio, 20}},
   {0x77c3658cc28e7bfb, 0xa450823c1b2ec020}},
  {"1-in/2-out 48k 4x", 48000, 64, 1, 2,
   {{kParamOversampling, kOversampling4x}},
   {0xc1d7d908e5cbee6e, 0x7a1bedb661602163}},
  {"stereo 192k Auto (none), dry/wet 70", 192000, 256, 2, 2,
   {{kParamDryWet, 70}},
   {0xd03c424fbde775fd, 0x10ba3a02404b82b9}},
  {"stereo 250k Auto, instant time constants", 250000, 128, 2, 2, {}, {0xa8dc3015cc818558, 0xdfe34a77244d8fec}},
  {"stereo 32k Auto (8x) makeup, out gain, ratio 2.9", 32000, 333, 2, 2,
   {{kParamThreshold, -30}, {kParamRatio, 2.9}, {kParamMakeupGain, 1}},
   {0xa2638b267042b655, 0x9a8c1b02eaa8394}},
  {"stereo 44.1k 8x analog off, hiss on, out gain +12", 44100, 100, 2, 2,
   {{kParamOversampling, kOversampling8x}, {kParamAnalog, 0}, {kParamOutGain, 12}},
   {0x88fbd40ad37ff34a, 0x363fa7c728aa81f8}},
  {"stereo 48k auto gain +2VU, trims", 48000, 512, 2, 2,
   {{kParamInputTrim, 6}, {kParamOutputTrim, -3}, {kParamAutoGain, 1}, {kParamAutoGainTarget, 2}},
   {0x1fb1ff4ec501849a, 0xa7d72253f67bd201}},
  {"stereo 48k auto GR, link I/O", 48000, 128, 2, 2,
   {{kParamLinkIO, 1}, {kParamInputTrim, 4}, {kParamAutoGR, 1}, {kParamTargetGR, -6}},
   {0x8e5d3868cd717f22, 0xceb28b2d241bae12}},
  {"stereo 44.1k comp. in off, dry/wet 50", 44100, 256, 2, 2,
   {{kParamCompIn, 0}, {kParamDryWet, 50}},
   {0xe16d3f0ba70f5d75, 0xe16d3f0ba70f5d75}},
  {"stereo 48k bypass", 48000, 512, 2, 2,
   {{kParamBypass, 1}},
   {0xf395910fd7755cfe, 0xf395910fd7755cfe}},
  {"stereo 48k ratio 1, threshold 0", 48000, 512, 2, 2,
   {{kParamThreshold, 0}, {kParamRatio, 1}},
   {0x971098f4706af4f4, 0x971098f4706af4f4}},
  {"stereo 44.1k short calls, then 8x and a new threshold", 44100, 512, 2, 2, {},
   {0x949cd5ec0ee1b8fe, 0xd76cd9ecc4f1738},
   {512, 1, 100, 37, 512, 0, 255},
   {{kParamOversampling, kOversampling8x}, {kParamThreshold, -45}}},
};

enum LibmVariant
{
  kFmaLibm,
  kSse2Libm,
  kUnknownLibm,
};

// The C library picks its exp and log once, by processor: with FMA and AVX2
// it runs variants that round a few results in a thousand differently from
// the plain SSE2 ones, so the output bits depend on the machine. Each render
// is pinned for both; these inputs, rounded differently by the two, tell
// which one this process runs.
LibmVariant ActiveLibm()
{
  volatile double expInput = -0x1.5efeb80ca7aeep+0;
  volatile double logInput = 0x1.82ef9d8fedb6dp-1;
  const double e = std::exp(expInput), l = std::log(logInput);
  if (e == 0x1.03ed1907fe719p-2 && l == -0x1.1ec971d970428p-2)
    return kFmaLibm;
  if (e == 0x1.03ed1907fe718p-2 && l == -0x1.1ec971d970427p-2)
    return kSse2Libm;
  return kUnknownLibm;
}

uint64_t RenderHash(const Render& render)
{
  auto plugin = MakeProcessingPlugin(render.rate, render.blockSize, render.nIn, render.nOut);
  // Threshold and ratio that keep the compressor busy, unless the render
  // sets its own.
  HostSets(*plugin, kParamThreshold, -20);
  HostSets(*plugin, kParamRatio, 4);
  for (const auto& [idx, value] : render.settings)
    HostSets(*plugin, idx, value);

  const int totalFrames = int(render.rate) / 4;
  GeneratedSignal signal(totalFrames / 7);
  Block block(render.blockSize);
  BitHash hash;
  bool midwayDone = false;
  for (int done = 0, call = 0; done < totalFrames; ++call)
  {
    if (!midwayDone && done >= totalFrames / 2)
    {
      for (const auto& [idx, value] : render.midway)
        HostSets(*plugin, idx, value);
      midwayDone = true;
    }
    const int frames = render.calls.empty() ? render.blockSize : render.calls[size_t(call) % render.calls.size()];
    signal.Fill(block.Inputs(), frames);
    plugin->ProcessBlock(block.Inputs(), block.Outputs(), frames);
    for (int c = 0; c < render.nOut; ++c)
      for (int i = 0; i < frames; ++i)
        hash.Add(block.out[size_t(c)][size_t(i)]);
    hash.Add(plugin->inputAnalyser.levelDb);
    hash.Add(plugin->outputAnalyser.levelDb);
    hash.Add(plugin->blockGain);
    hash.Add(plugin->GetParam(kParamThreshold)->Value());
    hash.Add(plugin->GetParam(kParamInputTrim)->Value());
    done += frames;
  }
  return hash.Value();
}

TEST(GoldenRender, OutputBitsStayTheSame)
{
  const LibmVariant libm = ActiveLibm();
  if (libm == kUnknownLibm)
    GTEST_SKIP() << "a C library whose exp and log round like neither pinned variant";
  for (const Render& render : kRenders)
  {
    const uint64_t hash = RenderHash(render);
    EXPECT_EQ(hash, render.expected[libm]) << render.name << std::hex << ": 0x" << hash;
  }
}

} // namespace
} // namespace tavrel::test
