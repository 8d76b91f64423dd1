/*
 * Builds seeded random sessions, replays them on an instance and reads back what they leave.
 * RandomSession draws the step count, each step's kind, and for parameter steps a weighted
 * parameter and a value, all from one mt19937, so equal seeds give equal steps. Run hands each
 * step to the instance's virtual host and audio hooks or to the plug-in's web-view handler.
 * SessionAudio makes each block's input, and ProcessingSettings flattens the processing objects'
 * fields for comparison.
 */
#include "RandomSession.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <random>

namespace tavrel::test {

namespace {

// The coupled parameters and the automatic controls come up more often.
constexpr int kWeightedParams[] = {
  kParamThreshold,  kParamThreshold, kParamRatio,       kParamRatio,      kParamOutGain,       kParamOutGain,
  kParamCompIn,     kParamAnalog,    kParamHiss,        kParamTargetGR,   kParamAutoGR,        kParamAutoGR,
  kParamInputTrim,  kParamInputTrim, kParamOutputTrim,  kParamOutputTrim, kParamLinkIO,        kParamLinkIO,
  kParamMakeupGain, kParamMakeupGain, kParamAutoGain,   kParamAutoGain,   kParamAutoGainTarget, kParamBypass,
  kParamOversampling, kParamDryWet,
};

double RandomNormalized(std::mt19937& random, int paramIdx)
{
  switch (paramIdx)
  {
    case kParamCompIn:
    case kParamAnalog:
    case kParamHiss:
    case kParamAutoGR:
    case kParamLinkIO:
    case kParamMakeupGain:
    case kParamAutoGain:
      // Switches get exactly 0 or 1.
      return double(random() % 2);
    case kParamBypass:
      // Bypass is on for only one draw in four.
      return random() % 4 == 0 ? 1.0 : 0.0;
    case kParamAutoGainTarget:
    case kParamOversampling:
      // Four even steps: draws 0 to 3 give 0, 1/3, 2/3 and 1.
      return double(random() % 4) / 3.0;
    default:
      // Each end is hit exactly one draw in eight; the other six draw uniformly.
      switch (random() % 8)
      {
        case 0: return 0.0;
        case 1: return 1.0;
        default: return std::uniform_real_distribution<double>(0.0, 1.0)(random);
      }
  }
}

} // namespace

std::vector<SessionStep> RandomSession(unsigned seed)
{
  std::mt19937 random(seed);
  // Between 5 and 34 steps.
  std::vector<SessionStep> steps(5 + random() % 30);
  for (SessionStep& step : steps)
  {
    // Rolls 0-19 run audio, 20-24 stop the transport, 25-61 set a host value and 62-99 make a page
    // edit.
    const unsigned roll = random() % 100;
    if (roll < 20)
    {
      step.kind = SessionStep::Kind::Blocks;
      step.blocks = 1 + int(random() % 8);
    }
    else if (roll < 25)
      step.kind = SessionStep::Kind::TransportStop;
    else
    {
      step.kind = roll < 62 ? SessionStep::Kind::HostValue : SessionStep::Kind::PageEdit;
      // Doubled entries make a parameter twice as likely: threshold is 2 of 26.
      step.paramIdx = kWeightedParams[random() % std::size(kWeightedParams)];
      step.normalized = RandomNormalized(random, step.paramIdx);
    }
  }
  return steps;
}

void SessionInstance::Run(const SessionStep& step)
{
  switch (step.kind)
  {
    case SessionStep::Kind::HostValue:
      SetFromHost(step.paramIdx, step.normalized);
      break;
    case SessionStep::Kind::PageEdit:
      // The edit goes in as the JSON message the page sends.
      plugin->OnMessageFromWebView(
        nlohmann::json{{"msg", "SPVFUI"}, {"paramIdx", step.paramIdx}, {"value", step.normalized}}.dump());
      break;
    case SessionStep::Kind::Blocks:
      for (int b = 0; b < step.blocks; ++b)
        Process(true);
      break;
    case SessionStep::Kind::TransportStop:
      Process(false);
      break;
  }
}

std::vector<std::vector<float>> SessionAudio(int n)
{
  std::vector<std::vector<float>> channels(2, std::vector<float>(kSessionBlock));
  for (size_t c = 0; c < 2; ++c)
    for (int i = 0; i < kSessionBlock; ++i)
    {
      // Time runs on across blocks: n = 1, i = 0 gives t = 256 / 44100.
      const double t = double(n * kSessionBlock + i) / kSessionRate;
      // Left is 220 Hz and right 330 Hz, with a 3 Hz swing between 0.5 and 1.5; dividing by 1.5
      // keeps the peak at 0.6.
      channels[c][size_t(i)] = float(0.6 * std::sin(2.0 * std::numbers::pi * (220.0 + 110.0 * double(c)) * t) *
                                     (1.0 + 0.5 * std::sin(2.0 * std::numbers::pi * 3.0 * t)) / 1.5);
    }
  return channels;
}

std::vector<double> ProcessingSettings(const TavrelT510& plugin)
{
  std::vector<double> settings;
  for (int c = 0; c < 2; ++c)
  {
    const CompressorChannel& compressor = plugin.compressorChannels[c];
    settings.insert(settings.end(),
                    {double(compressor.thresholdDb), double(compressor.thresholdLinear), double(compressor.ratio)});
    // Pre and post stage of channel c, in that order.
    for (const AnalogStage* stage : {&plugin.preStage[c], &plugin.postStage[c]})
      settings.insert(settings.end(), {double(stage->gain), double(stage->analogOff), double(stage->hissOn)});
  }
  // Twenty values in all: nine per channel, then bypass and the analyser's target.
  settings.insert(settings.end(), {double(plugin.bypassOn), double(plugin.inputAnalyser.targetLevel)});
  return settings;
}

} // namespace tavrel::test
