#pragma once
#include "iplug/ByteChunk.h"
#include "iplug/editor/EditorWindow.h"
#include "iplug/IPlugAPIBase.h"
#include "iplug/IPlugProcessor.h"
#include "iplug/InstanceInfo.h"
#include "iplug/vst2/Vst2Api.h"
#include "iplug/ProcessBuffers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace iplug {

// One program of a bank chunk, read and not yet applied.
struct BankProgram
{
  std::string name;
  // The slot's state; none for an empty slot.
  std::optional<StateValues> state;
};

// The plug-in base of the VST 2.4 deliverable. The host drives the instance
// through its effect record: the dispatcher, the parameter accessors and the
// processing functions all lead back here, and the dispatcher's close request
// destroys the instance.
class IPlugVST2 : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugVST2(const InstanceInfo& info, const Config& config);

  vst_effect* GetEffect() { return &mEffect; }

  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfPresetChange() override;
  void ResizeHostEditorWindow(int width, int height) override;

private:
  // What the record points the host at.
  static intptr_t VST_FUNCTION_INTERFACE DispatchFromHost(vst_effect* effect, VST_EFFECT_OPCODE opcode, int32_t index,
                                                          intptr_t value, void* ptr, float opt);
  static void VST_FUNCTION_INTERFACE SetParameterFromHost(vst_effect* effect, uint32_t index, float value);
  static float VST_FUNCTION_INTERFACE GetParameterForHost(vst_effect* effect, uint32_t index);
  static void VST_FUNCTION_INTERFACE ProcessReplacing(vst_effect* effect, const float* const* inputs, float** outputs,
                                                      int32_t nFrames);
  static void VST_FUNCTION_INTERFACE ProcessDoubleReplacing(vst_effect* effect, const double* const* inputs,
                                                            double** outputs, int32_t nFrames);

  intptr_t Dispatch(VST_EFFECT_OPCODE opcode, int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  // Host parameter change: stored, queued for the page, then handled.
  void SetParameterValueFromHost(int paramIdx, double normalizedValue);

  void SetHostBlockSize(int blockSize);
  bool SetSpeakerArrangement(const vst_speaker_arrangement* input, const vst_speaker_arrangement* output);

  // Program chunk (any index but 0) and bank chunk (index 0).
  intptr_t GetChunk(int32_t index, void** data);
  intptr_t SetChunk(int32_t index, intptr_t size, const void* data);
  void WriteBankBody(ByteChunk& chunk) const;
  void ApplyBank(const std::vector<BankProgram>& programs);

  // The editor: its size for the host, its window inside the host's, and
  // the host's idle call driving both the window and the idle tick.
  intptr_t GetEditorRect(void* ptr);
  intptr_t OpenEditorWindow(void* parent);
  void EditorIdle();

  void UpdateTransport();
  void ProcessFloat(const float* const* inputs, float** outputs, int nFrames);
  void ProcessDouble(const double* const* inputs, double** outputs, int nFrames);

  vst_effect mEffect{};
  vst2::HostCallback mHostCallback = nullptr;
  ByteChunk mProgramChunk;
  ByteChunk mBankChunk;
  ProcessBuffers mBuffers;
  // Hosts keep the address they are given for the editor's size.
  vst_rect mEditorRect{};
  std::unique_ptr<EditorWindow> mEditorWindow;
};

} // namespace iplug
