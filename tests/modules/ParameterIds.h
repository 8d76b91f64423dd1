#pragma once
#include <travesty/base.h>

namespace tavrel::test {

// The ids under which a VST3 host knows the plug-in's parameters, and their
// normalised forms for the values the tests use.
constexpr v3_param_id kThreshold = 0;
constexpr v3_param_id kRatio = 1;
constexpr v3_param_id kOutGain = 2;
constexpr v3_param_id kCompIn = 3;
constexpr v3_param_id kAnalog = 4;
constexpr v3_param_id kHiss = 5;
constexpr v3_param_id kInputTrim = 8;
constexpr v3_param_id kOutputTrim = 9;
constexpr v3_param_id kLinkIO = 10;
constexpr v3_param_id kMakeupGain = 11;
constexpr v3_param_id kAutoGainTarget = 13;
constexpr v3_param_id kDryWet = 16;
constexpr v3_param_id kHostBypass = 65536;

constexpr double ThresholdNormalized(double db) { return (db + 60.0) / 60.0; }
constexpr double RatioNormalized(double ratio) { return (ratio - 1.0) / 19.0; }
constexpr double TrimNormalized(double db) { return (db + 30.0) / 45.0; }
constexpr double OutGainNormalized(double db) { return (db + 20.0) / 40.0; }

} // namespace tavrel::test
