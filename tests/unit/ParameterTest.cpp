/*
 * Checks the parameter table a new plugin declares. It covers how normalised values map to plain
 * ones, how values are shown as text, and each parameter's name, default, range, step and label.
 * It also checks that DefaultParamValues puts every parameter back. Each test builds a fresh
 * plugin with MakePlugin, and the declaration table is indexed by parameter number, so its rows
 * must follow index order.
 */
#include "PluginFixture.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

struct NormalisedCase
{
  int param;
  double normalised;
  double plain;
};

// Switches and choices round half away from zero; continuous parameters are
// only clamped, never snapped to their step.
TEST(Parameters, SetFromNormalisedValue)
{
  // Continuous values map linearly onto the range and clamp outside 0 to 1: ratio 0.25 gives 1 +
  // 0.25 × 19 = 5.75, and out gain 1.2 clamps to 20. Oversampling spans 0 to 3, so 1/6 gives 0.5,
  // which rounds to 1.
  const NormalisedCase cases[] = {
    {kParamCompIn, 0.5, 1.0},
    {kParamOversampling, 0.5, 2.0},
    {kParamAutoGainTarget, 0.5, 2.0},
    {kParamOversampling, 1.0 / 6.0, 1.0},
    {kParamThreshold, 0.5, -30.0},
    {kParamRatio, 0.5, 10.5},
    {kParamInputTrim, 0.5, -7.5},
    {kParamDryWet, 0.5, 50.0},
    {kParamRatio, 0.25, 5.75},
    {kParamThreshold, 0.25, -45.0},
    {kParamThreshold, 0.123, -60.0 + 0.123 * 60.0},
    {kParamOutGain, 1.2, 20.0},
    {kParamOutGain, -0.5, -20.0},
  };
  auto plugin = MakePlugin();
  for (const auto& c : cases)
  {
    plugin->GetParam(c.param)->SetNormalized(c.normalised);
    EXPECT_EQ(plugin->GetParam(c.param)->Value(), c.plain) << plugin->GetParam(c.param)->GetName() << " at " << c.normalised;
  }
  // The last threshold case leaves -52.62 set, up to rounding.
  EXPECT_DOUBLE_EQ(plugin->GetParam(kParamThreshold)->Value(), -52.62);
}

struct DisplayCase
{
  int param;
  double plain;
  const char* text;
};

TEST(Parameters, DisplayText)
{
  // Dry/Wet at precision 0 shows 99.7 as 99 rather than 100, and negative zero shows without a
  // sign. Oversampling and auto gain target show text of their own instead of the number.
  const DisplayCase cases[] = {
    {kParamDryWet, 99.7, "99"},   {kParamThreshold, -12.34, "-12.3"}, {kParamRatio, 4.0, "4.0"},
    {kParamHiss, 1.0, "on"},      {kParamHiss, 0.0, "off"},          {kParamOversampling, 3.0, "8x"},
    {kParamAutoGainTarget, 1.0, "+1VU"}, {kParamThreshold, -0.0, "0.0"}, {kParamTargetGR, -5.5, "-5.5"},
  };
  auto plugin = MakePlugin();
  for (const auto& c : cases)
    EXPECT_EQ(plugin->GetParam(c.param)->GetDisplay(c.plain), c.text) << plugin->GetParam(c.param)->GetName();
  EXPECT_EQ(plugin->GetParam(kParamHiss)->GetLabel(), "");
}

struct DeclarationCase
{
  const char* name;
  double defaultValue, min, max, step;
  bool stepped;
  const char* label;
  int precision;
};

TEST(Parameters, TableOfDeclarations)
{
  // Switches use step 1 with stepped true; continuous parameters use steps of 0.1, 0.5 or 1
  // without stepping.
  const DeclarationCase table[kParamCount] = {
    {"threshold", 0, -60, 0, 0.1, false, "dB", 1},      {"ratio", 1, 1, 20, 0.1, false, "", 1},
    {"out gain", 0, -20, 20, 0.1, false, "dB", 1},      {"comp. in", 1, 0, 1, 1, true, "", 0},
    {"analog", 1, 0, 1, 1, true, "", 0},                {"hiss", 1, 0, 1, 1, true, "", 0},
    {"target GR", -5, -20, 0, 0.5, false, "dB", 1},     {"auto GR", 0, 0, 1, 1, true, "", 0},
    {"input trim", 0, -30, 15, 0.1, false, "dB", 1},    {"output trim", 0, -30, 15, 0.1, false, "dB", 1},
    {"link I/O", 0, 0, 1, 1, true, "", 0},              {"makeup gain", 0, 0, 1, 1, true, "", 0},
    {"auto gain", 0, 0, 1, 1, true, "", 0},             {"auto gain target", 0, 0, 3, 1, true, "", 0},
    {"Bypass", 0, 0, 1, 1, true, "", 0},                {"oversampling", 0, 0, 3, 1, true, "", 0},
    {"Dry/Wet", 100, 0, 100, 1, false, "%", 0},
  };
  auto plugin = MakePlugin();
  ASSERT_EQ(plugin->NParams(), kParamCount);
  for (int i = 0; i < kParamCount; ++i)
  {
    const iplug::IParam& p = *plugin->GetParam(i);
    SCOPED_TRACE(table[i].name);
    EXPECT_EQ(p.GetName(), table[i].name);
    // Right after construction every value equals its default.
    EXPECT_EQ(p.Value(), table[i].defaultValue);
    EXPECT_EQ(p.GetDefault(), table[i].defaultValue);
    EXPECT_EQ(p.GetMin(), table[i].min);
    EXPECT_EQ(p.GetMax(), table[i].max);
    EXPECT_EQ(p.GetStep(), table[i].step);
    EXPECT_EQ(p.GetStepped(), table[i].stepped);
    EXPECT_EQ(p.GetLabel(), table[i].label);
    EXPECT_EQ(p.GetDisplayPrecision(), table[i].precision);
  }
}

TEST(Parameters, DefaultParamValuesRestoresEveryDefault)
{
  auto plugin = MakePlugin();
  for (int i = 0; i < kParamCount; ++i)
    plugin->GetParam(i)->SetNormalized(0.77);
  plugin->DefaultParamValues();
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plugin->GetParam(i)->Value(), plugin->GetParam(i)->GetDefault());
}

} // namespace
} // namespace tavrel::test
