#pragma once
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace iplug {

// One parameter of the store: declared once, then read and written from any
// thread. The value is plain (in the parameter's unit); hosts and the page use
// the normalised form 0..1, mapped linearly over the range.
class IParam
{
public:
  enum class Type { None, Bool, Int, Enum, Double };

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultValue, const char* offText = "off", const char* onText = "on");
  void InitEnum(const char* name, int defaultValue, std::vector<std::string> texts);
  void InitDouble(const char* name, double defaultValue, double min, double max, double step, const char* label = "");
  void InitGain(const char* name, double defaultValue, double min, double max, double step);
  void InitPercentage(const char* name, double defaultValue, double min = 0.0, double max = 100.0);

  Type GetType() const { return mType; }
  const char* GetTypeName() const;
  const std::string& GetName() const { return mName; }
  const std::string& GetLabel() const { return mLabel; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetDefault() const { return mDefault; }
  double GetStep() const { return mStep; }
  bool GetStepped() const { return mStepped; }
  bool GetCanAutomate() const { return true; }
  int GetDisplayPrecision() const { return mPrecision; }
  int GetDisplayType() const { return 0; }
  int NDisplayTexts() const { return int(mDisplayTexts.size()); }

  double Value() const { return mValue.load(std::memory_order_relaxed); }
  bool Bool() const { return Value() >= 0.5; }

  // Step rounding (halves away from zero) for stepped parameters, then clipping.
  double Constrain(double plain) const;
  double ToNormalized(double plain) const;
  double FromNormalized(double normalized) const;

  void Set(double plain) { mValue.exchange(Constrain(plain), std::memory_order_relaxed); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { mValue.exchange(mDefault, std::memory_order_relaxed); }
  // The current value clamped again and mapped to 0..1.
  double GetNormalized() const;

  // The text a host shows: a display text when one matches, else the number.
  std::string GetDisplay(double plain) const;
  std::string GetDisplay() const { return GetDisplay(Value()); }
  std::string GetDisplayForNormalized(double normalized) const { return GetDisplay(FromNormalized(normalized)); }
  // The display text whose value equals the given plain value, or nullptr.
  const char* GetDisplayText(double plain) const;
  // Parses a host's text back to a plain value: a display text or a number.
  bool MapDisplayText(const std::string& text, double& plain) const;

private:
  void Init(Type type, const char* name, double defaultValue, double min, double max, double step, const char* label, bool stepped);

  Type mType = Type::None;
  std::string mName;
  std::string mLabel;
  double mMin = 0.0;
  double mMax = 1.0;
  double mDefault = 0.0;
  double mStep = 1.0;
  bool mStepped = false;
  int mPrecision = 0;
  std::vector<std::pair<double, std::string>> mDisplayTexts;
  std::atomic<double> mValue{0.0};
};

// Rounds to a multiple of step, halves away from zero.
double SnapToStep(double value, double step);

} // namespace iplug
