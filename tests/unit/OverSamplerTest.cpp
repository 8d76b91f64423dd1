#include "iplug/dsp/OverSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace iplug {
namespace {

constexpr int kBlock = 512;
// Measurements use the last kWindow samples (at the base rate) of a run of
// kBlocks blocks, long after the filters have settled. Tones sit exactly on
// a bin of that window, so nothing leaks between bins.
constexpr int kBlocks = 16;
constexpr int kWindow = 4096;

struct FactorCase
{
  EFactor factor;
  int rate;
};
constexpr FactorCase kFactors[] = {{k2x, 2}, {k4x, 4}, {k8x, 8}};

std::vector<double> Tone(int bin, int n, int period)
{
  std::vector<double> tone(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    tone[size_t(i)] = std::sin(2.0 * std::numbers::pi * bin * (i % period) / period);
  return tone;
}

// Level in dB (re a full-scale sine) of one bin over the last n samples.
double BinLevelDb(const std::vector<double>& signal, int bin, int n)
{
  std::complex<double> sum;
  const size_t start = signal.size() - size_t(n);
  for (int i = 0; i < n; ++i)
    sum += signal[start + size_t(i)] * std::polar(1.0, -2.0 * std::numbers::pi * bin * i / n);
  return 20.0 * std::log10(2.0 * std::abs(sum) / n);
}

// One channel through up-sampling, the callback and down-sampling, in place
// as the plug-in uses it, block by block.
template <typename Func>
std::vector<double> RunThrough(OverSampler& oversampler, std::vector<double> signal, Func&& func)
{
  for (size_t start = 0; start < signal.size(); start += kBlock)
  {
    double* channel = signal.data() + start;
    oversampler.ProcessBlock(&channel, &channel, kBlock, 1, 1, func);
  }
  return signal;
}

void PassThrough(double** in, double** out, int nFrames)
{
  for (int i = 0; i < nFrames; ++i)
    out[0][i] = in[0][i];
}

TEST(OverSamplerTest, CallsBackOncePerFactorStepOnConsecutiveSlices)
{
  for (const auto& f : kFactors)
  {
    SCOPED_TRACE(f.rate);
    // Built at factor none and switched afterwards: the change re-sizes for
    // the block size of the last reset.
    OverSampler oversampler(kNone, true, 2, 2);
    oversampler.Reset(kBlock);
    oversampler.SetOverSampling(f.factor);
    EXPECT_EQ(oversampler.GetRate(), f.rate);

    std::vector<double> left(kBlock), right(kBlock);
    double* channels[] = {left.data(), right.data()};
    struct Call
    {
      double* in[2];
      double* out[2];
      int nFrames;
    };
    std::vector<Call> calls;
    oversampler.ProcessBlock(channels, channels, kBlock, 2, 2, [&](double** in, double** out, int nFrames) {
      calls.push_back({{in[0], in[1]}, {out[0], out[1]}, nFrames});
    });

    ASSERT_EQ(int(calls.size()), f.rate);
    for (int i = 0; i < f.rate; ++i)
    {
      EXPECT_EQ(calls[i].nFrames, kBlock);
      for (int c = 0; c < 2; ++c)
      {
        EXPECT_EQ(calls[i].in[c], calls[0].in[c] + i * kBlock);
        EXPECT_EQ(calls[i].out[c], calls[0].out[c] + i * kBlock);
      }
    }
  }
}

TEST(OverSamplerTest, FactorNoneHandsOverTheCallersBuffers)
{
  OverSampler oversampler(kNone, true, 2, 2);
  oversampler.Reset(kBlock);
  std::vector<double> inL(kBlock, 0.25), inR(kBlock, -0.5), outL(kBlock), outR(kBlock);
  double* inputs[] = {inL.data(), inR.data()};
  double* outputs[] = {outL.data(), outR.data()};
  int callCount = 0;
  oversampler.ProcessBlock(inputs, outputs, kBlock, 2, 2, [&](double** in, double** out, int nFrames) {
    ++callCount;
    EXPECT_EQ(in, inputs);
    EXPECT_EQ(out, outputs);
    EXPECT_EQ(nFrames, kBlock);
  });
  EXPECT_EQ(callCount, 1);
  EXPECT_EQ(inL, std::vector<double>(kBlock, 0.25));
  EXPECT_EQ(outL, std::vector<double>(kBlock, 0.0));
}

TEST(OverSamplerTest, ToneWellInsideTheBandPasses)
{
  // Bin 85 of 4096: 996 Hz at 48 kHz. Measured: within 1e-9 dB at every factor
  // (the passband of the all-pass pairs is flat to well past 0.49 of the rate).
  constexpr int kBin = 85;
  for (const auto& f : kFactors)
  {
    SCOPED_TRACE(f.rate);
    OverSampler oversampler(f.factor, true, 1, 1);
    oversampler.Reset(kBlock);
    const auto output = RunThrough(oversampler, Tone(kBin, kBlock * kBlocks, kWindow), PassThrough);
    EXPECT_NEAR(BinLevelDb(output, kBin, kWindow), 0.0, 0.1);
  }
}

// A tone at 0.45 of the base rate, bin 1843 of 4096, and its mirror image
// about the base Nyquist frequency, 0.55 of the base rate.
constexpr int kHighBin = 1843;

TEST(OverSamplerTest, UpsamplingRejectsTheImageAboveTheBaseBand)
{
  // Images of a tone at f (in units of the base rate) lie at j - f and j + f.
  // Measured: -104.8 dB for the nearest one (0.55) at every factor; the
  // further ones that 4x and 8x add lie between -121 and -217 dB. The tone
  // itself passes within 1e-9 dB.
  for (const auto& f : kFactors)
  {
    SCOPED_TRACE(f.rate);
    OverSampler oversampler(f.factor, true, 1, 1);
    oversampler.Reset(kBlock);
    std::vector<double> upsampled;
    RunThrough(oversampler, Tone(kHighBin, kBlock * kBlocks, kWindow), [&](double** in, double**, int nFrames) {
      upsampled.insert(upsampled.end(), in[0], in[0] + nFrames);
    });
    const int window = kWindow * f.rate;
    EXPECT_NEAR(BinLevelDb(upsampled, kHighBin, window), 0.0, 0.1);
    for (int j = 1; j <= f.rate / 2; ++j)
      for (int image : {j * kWindow - kHighBin, j * kWindow + kHighBin})
      {
        if (image >= window / 2)
          continue;
        EXPECT_LT(BinLevelDb(upsampled, image, window), -100.0) << "image bin " << image;
      }
  }
}

TEST(OverSamplerTest, DownsamplingRejectsWhatLiesAboveTheBaseBand)
{
  // The callback produces a tone at 0.55 of the base rate, which would fold
  // back to 0.45. Measured at the base rate: -104.8 dB at 2x, 4x and 8x.
  for (const auto& f : kFactors)
  {
    SCOPED_TRACE(f.rate);
    OverSampler oversampler(f.factor, true, 1, 1);
    oversampler.Reset(kBlock);
    const int period = kWindow * f.rate;
    long n = 0;
    const auto output = RunThrough(oversampler, std::vector<double>(size_t(kBlock) * kBlocks), [&](double**, double** out, int nFrames) {
      for (int i = 0; i < nFrames; ++i, ++n)
        out[0][i] = std::sin(2.0 * std::numbers::pi * (kWindow - kHighBin) * (n % period) / period);
    });
    EXPECT_LT(BinLevelDb(output, kHighBin, kWindow), -100.0);
  }
}

TEST(OverSamplerTest, ResetClearsTheFilters)
{
  OverSampler oversampler(k4x, true, 1, 1);
  oversampler.Reset(kBlock);
  const auto input = Tone(kHighBin, kBlock, kWindow);
  const auto first = RunThrough(oversampler, input, PassThrough);
  const auto carriedOver = RunThrough(oversampler, input, PassThrough);
  oversampler.Reset(kBlock);
  const auto afterReset = RunThrough(oversampler, input, PassThrough);
  EXPECT_NE(carriedOver, first);
  EXPECT_EQ(afterReset, first);
}

// Two channels run together, one per lane, give exactly what each gives
// through an oversampler of its own, also when blocks with only the first
// channel come in between (the second channel's filters then wait), and
// with a callback that is not linear.
TEST(OverSamplerTest, TwoChannelsTogetherMatchEachChannelAlone)
{
  for (const auto& f : kFactors)
  {
    SCOPED_TRACE(f.rate);
    OverSampler together(f.factor, true, 2, 2);
    OverSampler alone[2] = {OverSampler(f.factor, true, 1, 1), OverSampler(f.factor, true, 1, 1)};
    together.Reset(kBlock);
    for (auto& oversampler : alone)
      oversampler.Reset(kBlock);
    auto shape = [](double** in, double** out, int nFrames, int nChans) {
      for (int c = 0; c < nChans; ++c)
        for (int i = 0; i < nFrames; ++i)
          out[c][i] = in[c][i] * 0.5 + in[c][i] * in[c][i] * 0.25;
    };
    const auto left = Tone(85, kBlock * 6, kWindow), right = Tone(kHighBin, kBlock * 6, kWindow);
    for (int block = 0; block < 6; ++block)
    {
      const int nChans = block % 3 == 1 ? 1 : 2;
      const int n = block == 4 ? 37 : kBlock;
      std::vector<double> l(left.begin() + block * kBlock, left.begin() + block * kBlock + n);
      std::vector<double> r(right.begin() + block * kBlock, right.begin() + block * kBlock + n);
      std::vector<double> lAlone = l, rAlone = r;
      double* channels[] = {l.data(), r.data()};
      together.ProcessBlock(channels, channels, n, nChans, nChans,
                            [&](double** in, double** out, int nFrames) { shape(in, out, nFrames, nChans); });
      double* leftOnly = lAlone.data();
      alone[0].ProcessBlock(&leftOnly, &leftOnly, n, 1, 1,
                            [&](double** in, double** out, int nFrames) { shape(in, out, nFrames, 1); });
      ASSERT_EQ(l, lAlone) << "block " << block;
      if (nChans == 2)
      {
        double* rightOnly = rAlone.data();
        alone[1].ProcessBlock(&rightOnly, &rightOnly, n, 1, 1,
                              [&](double** in, double** out, int nFrames) { shape(in, out, nFrames, 1); });
        ASSERT_EQ(r, rAlone) << "block " << block;
      }
    }
  }
}

} // namespace
} // namespace iplug
