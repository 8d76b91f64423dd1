#include "dsp/AnalogStage.h"
#include "dsp/Levels.h"

#include <cmath>
#include <cstdlib>

namespace tavrel {

namespace {

struct ShelfDesign
{
  double cornerHz;
  double gainDb;
  double shelfSlope;
};

// Boosts in sections 0 and 1, the matching cuts in 2 and 3: a cut shelf
// with the same corner and slope is the exact inverse of the boost.
constexpr ShelfDesign kShelfDesigns[4] = {
  {120.0, 10.0, 1.4},
  {850.0, 6.0, 0.4},
  {120.0, -10.0, 1.4},
  {850.0, -6.0, 0.4},
};

constexpr double kOutputLift = 1.25458;
// 1 - 2 tanh(0.5) with the exact tanh: centres the biased saturator's
// output around zero up to the small offset the output high-pass removes.
constexpr double kSaturatorCentre = 0.07576568547998053;
// Keeps the high-pass input off exact zero.
constexpr double kHighPassOffset = 1e-23;

void Scale(double* samples, int n, double factor)
{
  for (int i = 0; i < n; ++i)
    samples[i] *= factor;
}

} // namespace

AnalogStage::AnalogStage()
{
  tolerance = (std::rand() % 20 - 9) / 100.0;
  InitEmphasisFilters();
  UpdateDriveAndHeadroom();
}

void AnalogStage::InitEmphasisFilters()
{
  emphasis = EmphasisFilterBank{};
}

void AnalogStage::SetupForRate(int rate)
{
  sampleRate = rate;
  emphasis.sampleRate = rate;
  for (int s = 0; s < 4; ++s)
  {
    const ShelfDesign& d = kShelfDesigns[s];
    emphasis.sections[s].Setup(d.cornerHz / rate, d.gainDb, d.shelfSlope);
  }
  UpdateDriveAndHeadroom();
}

void AnalogStage::UpdateDriveAndHeadroom()
{
  const double cornerHz = 80.0 * drive + (5.0 * tolerance + 3.0);
  const float ratio = static_cast<float>(cornerHz) / static_cast<float>(sampleRate);
  const double p = std::pow(2.718281828459045, ratio * -6.283185307179586);
  for (OnePoleHighPass* hp : {&inputHighPass, &outputHighPass})
  {
    hp->b0 = (p + 1.0) * 0.5;
    hp->b1 = (p + 1.0) * -0.5;
    hp->a1 = p;
  }
  headroomGain = std::exp((drive * -0.5 * headroomDb + headroomDb) * kNeperPerDb);
}

void AnalogStage::ProcessSamples(double* samples, int n)
{
  Scale(samples, n, 1.0 / headroomGain);
  inputHighPass.Process(samples, n);

  if (!analogOff)
    EmphasisSaturate(samples, n);

  for (int i = 0; i < n; ++i)
  {
    double x = samples[i] * gain;
    if (!analogOff)
    {
      const double f = 0.5 * x + 0.5;
      const double y = f > 1.0 ? 1.0 : f < -1.0 ? -1.0 : RationalTanh(f);
      x = ((y + y) - 1.0) + kSaturatorCentre;
    }
    samples[i] = x;
  }

  Scale(samples, n, kOutputLift);

  if (hissOn)
  {
    const double k = static_cast<double>(noise.scale) * noiseLevel;
    for (int i = 0; i < n; ++i)
    {
      noise.stateA ^= noise.stateB;
      samples[i] += static_cast<int32_t>(noise.stateB) * k;
      noise.stateB += noise.stateA;
    }
  }

  outputHighPass.Process(samples, n);
  Scale(samples, n, headroomGain);

  if (!analogOff)
  {
    for (int i = 0; i < n; ++i)
      samples[i] = UnitClip(samples[i]);
  }
}

void AnalogStage::EmphasisSaturate(double* samples, int n)
{
  emphasis.sections[0].Process(samples, n);
  emphasis.sections[1].Process(samples, n);
  for (int i = 0; i < n; ++i)
  {
    const double h = 0.5 * RationalTanh(samples[i]);
    samples[i] = std::fabs(h + 0.5) - std::fabs(h - 0.5);
  }
  emphasis.sections[2].Process(samples, n);
  emphasis.sections[3].Process(samples, n);
}

double AnalogStage::RationalTanh(double v)
{
  const double s = v * v;
  const double a = std::fabs(v);
  const double g = (((0.0139332362248817 * s) * s + 0.757118539838817) * s * a + (a + 0.773062670268356)) * v;
  return g / (std::fabs(g) + 0.795956503022967);
}

double AnalogStage::UnitClip(double v)
{
  return std::fabs(0.5 * v + 0.5) - std::fabs(0.5 * v - 0.5);
}

void OnePoleHighPass::Process(double* samples, int n)
{
  double in1 = prevIn, out1 = prevOut;
  for (int i = 0; i < n; ++i)
  {
    const double u = samples[i] + kHighPassOffset;
    const double y = (b0 * u + b1 * in1) + a1 * out1;
    in1 = u;
    out1 = y;
    samples[i] = y;
  }
  prevIn = in1;
  prevOut = out1;
}

} // namespace tavrel
