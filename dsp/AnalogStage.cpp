#include "dsp/AnalogStage.h"
#include "dsp/Levels.h"
#include "dsp/AnalogStageLanes.h"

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
  analog_lanes::RunStages(analog_lanes::StageGroup<double>{*this}, &samples, n, !analogOff, hissOn);
}

void AnalogStage::ProcessSamples(AnalogStage& first, double* firstSamples, AnalogStage& second, double* secondSamples,
                                 int n)
{
  const bool analog = !first.analogOff;
  const bool hiss = first.hissOn;
  // The switches are set for all stages together, but a change can land
  // between the reads; then each stage runs with its own.
  if (analog != !second.analogOff || hiss != second.hissOn)
  {
    first.ProcessSamples(firstSamples, n);
    second.ProcessSamples(secondSamples, n);
    return;
  }
  double* buffers[2] = {firstSamples, secondSamples};
  analog_lanes::RunStages(analog_lanes::StageGroup<TwoLanes>{first, second}, buffers, n, analog, hiss);
}

double AnalogStage::RationalTanh(double v) { return analog_lanes::RationalTanhOf(v); }

double AnalogStage::UnitClip(double v) { return analog_lanes::UnitClipOf(v); }

} // namespace tavrel
