#include "core/TavrelT510.h"

namespace tavrel {

namespace {

void SetUpStageFor44100(AnalogStage& stage)
{
  stage.SetupForRate(44100);
  stage.noiseLevel = 3.1622776601691746e-6;
  stage.gain = 1.0;
  stage.hissOn = true;
  stage.analogOff = false;
  stage.headroomDb = 18.0;
  stage.drive = 0.0;
  stage.UpdateDriveAndHeadroom();
}

} // namespace

// The members are initialised in declaration order, which is also the order
// in which the four analog stages draw their tolerances. The processing
// objects are set up for 44100 Hz only after the default preset exists.
TavrelT510::TavrelT510(const iplug::InstanceInfo& info)
  : iplug::Plugin(info, MakeConfig())
{
  DeclareParameters(*this);
  SetEditorInitFunc([this] { LoadEmbeddedPage(); });
  darkMode = ReadPreferences();
  MakeDefaultPreset("Empty");

  for (int c = 0; c < 2; ++c)
  {
    compressorChannels[c].SetRate(44100);
    SetUpStageFor44100(preStage[c]);
    SetUpStageFor44100(postStage[c]);
  }
  inputAnalyser.levelFloor = -60.0;
  outputAnalyser.levelFloor = -60.0;
}

// The idle timer would otherwise keep ticking into HandleIdle until the
// framework base goes, after this object's members are already gone.
TavrelT510::~TavrelT510()
{
  GetIdleTimer().Stop();
}

void TavrelT510::HandleWindowResize(int, int) {}

void TavrelT510::HandleEditorClose() {}

void TavrelT510::HandleUiParameterChange(int, iplug::ChangeSource) {}

} // namespace tavrel
