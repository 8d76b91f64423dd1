/*
 * Implements parameter setup, constraint, normalisation and text conversion; each Init variant
 * funnels into Init, which fixes range, step and display precision before the default is
 * constrained and stored.
 */
#include "iplug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace iplug {

double SnapToStep(double value, double step)
{
  return std::round(value / step) * step;
}

namespace {

// Counts the decimal places a step needs, up to six, by scaling by ten until it is whole within a
// relative 1e-9: 0.25 gives 2, 1 gives 0.
int PrecisionOfStep(double step)
{
  int precision = 0;
  double scaled = step;
  while (precision < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::fabs(scaled)))
  {
    scaled *= 10.0;
    ++precision;
  }
  return precision;
}

} // namespace

void IParam::Init(Type type, const char* name, double defaultValue, double min, double max, double step,
                  const char* label, bool stepped)
{
  mType = type;
  mName = name;
  mLabel = label;
  // Reversed bounds are swapped rather than rejected.
  mMin = std::min(min, max);
  mMax = std::max(min, max);
  mStep = step;
  mStepped = stepped;
  mPrecision = PrecisionOfStep(step);
  // The default goes through Constrain, so it is snapped and clipped like any value set later.
  mDefault = Constrain(defaultValue);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* offText, const char* onText)
{
  Init(Type::Bool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, "", true);
  mDisplayTexts = {{0.0, offText}, {1.0, onText}};
}

void IParam::InitEnum(const char* name, int defaultValue, std::vector<std::string> texts)
{
  // Enum values are the indexes 0 to count-1, each paired with its text.
  Init(Type::Enum, name, defaultValue, 0.0, double(texts.size()) - 1.0, 1.0, "", true);
  mDisplayTexts.clear();
  for (size_t i = 0; i < texts.size(); ++i)
    mDisplayTexts.emplace_back(double(i), std::move(texts[i]));
}

void IParam::InitDouble(const char* name, double defaultValue, double min, double max, double step, const char* label)
{
  Init(Type::Double, name, defaultValue, min, max, step, label, false);
}

void IParam::InitGain(const char* name, double defaultValue, double min, double max, double step)
{
  InitDouble(name, defaultValue, min, max, step, "dB");
}

void IParam::InitPercentage(const char* name, double defaultValue, double min, double max)
{
  // Step 1 gives precision 0, so percentages display as whole numbers, but the value is not
  // stepped and keeps its fraction.
  InitDouble(name, defaultValue, min, max, 1.0, "%");
}

const char* IParam::GetTypeName() const
{
  switch (mType)
  {
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::Enum: return "enum";
    case Type::Double: return "float";
    case Type::None: break;
  }
  return nullptr;
}

double IParam::Constrain(double plain) const
{
  // Snap first, then clip: with step 0.5 and range 0..1, 1.3 snaps to 1.5 and clips to 1.
  if (mStepped)
    plain = SnapToStep(plain, mStep);
  return std::min(mMax, std::max(mMin, plain));
}

double IParam::ToNormalized(double plain) const
{
  return (plain - mMin) / (mMax - mMin);
}

double IParam::FromNormalized(double normalized) const
{
  return Constrain(mMin + normalized * (mMax - mMin));
}

double IParam::GetNormalized() const
{
  return std::clamp(ToNormalized(Constrain(Value())), 0.0, 1.0);
}

const char* IParam::GetDisplayText(double plain) const
{
  for (const auto& [value, text] : mDisplayTexts)
    if (value == plain)
      return text.c_str();
  return nullptr;
}

std::string IParam::GetDisplay(double plain) const
{
  if (const char* text = GetDisplayText(plain))
    return text;

  char buf[64];
  if (mPrecision >= 1)
  {
    if (plain == 0.0)
      plain = 0.0; // minus zero prints as zero
    std::snprintf(buf, sizeof buf, "%.*f", mPrecision, plain);
  }
  else
  {
    // With no decimals the number is truncated toward zero, so 2.7 shows as 2 and -0.5 as 0.
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::trunc(plain)));
  }
  return buf;
}

bool IParam::MapDisplayText(const std::string& text, double& plain) const
{
  for (const auto& [value, displayText] : mDisplayTexts)
  {
    if (displayText == text)
    {
      plain = value;
      return true;
    }
  }
  char* end = nullptr;
  // Any leading number is accepted and trailing text ignored, so "3.5 dB" gives 3.5; the result is
  // not constrained here.
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str())
    return false;
  plain = parsed;
  return true;
}

} // namespace iplug
