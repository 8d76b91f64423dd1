// Temporary definitions so the foundation links while the signal path, the
// analysers, the analog stage, the oversampler and the editor bridge land.
// Each block goes away when its real implementation arrives.
#include "core/TavrelT510.h"

#include <cstdlib>

namespace tavrel {

// --- signal path hooks
void TavrelT510::ProcessBlock(double**, double**, int) {}
void TavrelT510::HandleReset() {}
void TavrelT510::HandleParameterChange(int, iplug::ChangeSource, int) {}

// --- editor bridge hooks
void TavrelT510::HandleEditorOpen() {}
void TavrelT510::HandleIdle() {}
bool TavrelT510::HandlePageMessage(int, int, int, const void*) { return true; }

// --- analog stage
AnalogStage::AnalogStage() { tolerance = (std::rand() % 20 - 9) / 100.0; }
void AnalogStage::InitEmphasisFilters() {}
void AnalogStage::SetupForRate(int rate) { sampleRate = rate; }
void AnalogStage::UpdateDriveAndHeadroom() {}
void AnalogStage::ProcessSamples(double*, int) {}
void AnalogStage::EmphasisSaturate(double*, int) {}

// --- analysers
double AutoGainBase::GetLevelDb() { return levelDb; }
void AutoGainBase::LearnAndApply(double**, int) {}
double AutoGainVU::Analyze(double**, int) { return 0.0; }
void AutoGainVU::SetAnalysisRate(int) {}
void AutoGainVU::ClearDetector() {}

} // namespace tavrel

namespace iplug {
OverSampler::OverSampler(EFactor factor, bool, int nIn, int nOut) : mFactor(factor), mNInChannels(nIn), mNOutChannels(nOut) {}
} // namespace iplug
