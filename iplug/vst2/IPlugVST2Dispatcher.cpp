/*
 * Answers the host's dispatcher calls for a VST2 plug-in through one switch that turns each opcode
 * into a call on the plug-in. Texts go into host buffers through CopyText, with the length limit
 * for each kind. Parameter queries first check the index against NParams and answer 0 when it is
 * out of range. The editor opcodes share state: GetRect fills mEditorRect and hands out its
 * address, Open replaces any existing window, and Idle pumps that window's events and ticks the
 * idle timer when the timer does not tick itself.
 */
#include "iplug/vst2/IPlugVST2.h"

#include "iplug/editor/IdleTimer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace iplug {

namespace {

// Copies text into a host's buffer of `capacity` bytes, cut to fit and
// always terminated.
intptr_t CopyText(void* ptr, std::string_view text, size_t capacity)
{
  if (!ptr)
    return 0;
  // Room is kept for the terminator: with a capacity of 24 and a 30-character text, n is 23 and
  // byte 23 becomes zero; an empty text writes only the terminator.
  const size_t n = std::min(text.size(), capacity - 1);
  char* dst = static_cast<char*>(ptr);
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
  return 1;
}

intptr_t CanDo(const char* what)
{
  // A null request is answered "unknown", the same as any name not listed below.
  if (!what)
    return vst2::kCanDoUnknown;
  const std::string_view request(what);
  if (request == "receiveVstTimeInfo")
    return vst2::kCanDoYes;
  // MIDI event requests in either direction are refused outright rather than left unknown.
  if (request == "sendVstEvents" || request == "sendVstMidiEvent" || request == "receiveVstEvents" ||
      request == "receiveVstMidiEvent")
    return vst2::kCanDoNo;
  return vst2::kCanDoUnknown;
}

} // namespace

intptr_t IPlugVST2::Dispatch(VST_EFFECT_OPCODE opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  // Checked once here and used by every parameter query below, so an index of -1 or NParams()
  // reaches neither GetParam nor the host buffer.
  const bool validParam = index >= 0 && index < NParams();

  switch (opcode)
  {
    case vst2::kEffOpen:
      OnParamReset(kReset);
      return 0;

    case vst2::kEffClose:
      delete this;
      return 0;

    case vst2::kEffSetProgram:
      // An index out of range is ignored. So is the current preset's index, which leaves its
      // parameter values as they are.
      if (value >= 0 && value < NPresets() && value != GetCurrentPresetIdx())
        RecallPreset(int(value));
      return 0;

    case vst2::kEffGetProgram:
      return GetCurrentPresetIdx();

    case vst2::kEffGetProgramName:
    {
      const PresetSlot* slot = GetPreset(GetCurrentPresetIdx());
      // With no preset slot, an empty name is still copied and the call still reports success.
      return CopyText(ptr, slot ? slot->name : "", vst2::kMaxProgramNameLength);
    }

    case vst2::kEffGetParamLabel:
      return validParam ? CopyText(ptr, GetParam(index)->GetLabel(), vst2::kMaxParamTextLength) : 0;

    case vst2::kEffGetParamDisplay:
      return validParam ? CopyText(ptr, GetParam(index)->GetDisplay(), vst2::kMaxParamTextLength) : 0;

    case vst2::kEffGetParamName:
      return validParam ? CopyText(ptr, GetParam(index)->GetName(), vst2::kMaxParamTextLength) : 0;

    case vst2::kEffCanBeAutomated:
      return validParam && GetParam(index)->GetCanAutomate() ? 1 : 0;

    case vst2::kEffSetSampleRate:
      // The sample rate arrives in opt as a float; the block size is kept as it is.
      ApplyProcessingSetup(opt, GetBlockSize());
      return 0;

    case vst2::kEffSetBlockSize:
      // The block size arrives in value.
      SetHostBlockSize(int(value));
      return 0;

    case vst2::kEffMainsChanged:
      return 0;

    case vst2::kEffEditGetRect:
      // ptr receives a pointer to a vst_rect.
      return GetEditorRect(ptr);

    case vst2::kEffEditOpen:
      return OpenEditorWindow(ptr);

    case vst2::kEffEditClose:
      mEditorWindow.reset();
      return 0;

    case vst2::kEffEditIdle:
      EditorIdle();
      return 0;

    case vst2::kEffGetChunk:
      // ptr receives a pointer to the chunk; index is passed on unchanged.
      return GetChunk(index, static_cast<void**>(ptr));

    case vst2::kEffSetChunk:
      return SetChunk(index, value, ptr);

    case vst2::kEffGetPlugCategory:
      return vst2::kPlugCategoryEffect;

    case vst2::kEffSetSpeakerArrangement:
      // The input arrangement arrives in value as an integer and the output arrangement arrives in
      // ptr.
      return SetSpeakerArrangement(reinterpret_cast<const vst_speaker_arrangement*>(value),
                                   static_cast<const vst_speaker_arrangement*>(ptr))
               ? 1
               : 0;

    case vst2::kEffGetEffectName:
      return CopyText(ptr, GetPluginName(), vst2::kMaxEffectNameLength);

    case vst2::kEffGetVendorString:
      return CopyText(ptr, GetMfrName(), vst2::kMaxVendorTextLength);

    case vst2::kEffGetProductString:
      return CopyText(ptr, GetConfig().productName, vst2::kMaxVendorTextLength);

    case vst2::kEffGetVendorVersion:
      return DecimalVersion(GetPluginVersion());

    case vst2::kEffCanDo:
      return CanDo(static_cast<const char*>(ptr));

    case vst2::kEffGetTailSize:
      return GetTailSize();

    case vst2::kEffGetVstVersion:
      return VST_VERSION_2_4_0_0;

    default:
      return 0;
  }
}

intptr_t IPlugVST2::GetEditorRect(void* ptr)
{
  if (!ptr || !GetConfig().plugHasUI)
    return 0;
  // mEditorRect is a member, so the address handed to the host stays valid after this returns.
  mEditorRect = {0, 0, int16_t(GetEditorHeight()), int16_t(GetEditorWidth())};
  *static_cast<vst_rect**>(ptr) = &mEditorRect;
  return 1;
}

intptr_t IPlugVST2::OpenEditorWindow(void* parent)
{
  if (!parent || !GetConfig().plugHasUI)
    return 0;
  // Host values queued while the editor was closed are passed on (and
  // dropped) now: the new page receives every current value once it has
  // loaded, and older ones must not follow it.
  if (!IdleTimer::kTicksItself)
    GetIdleTimer().Tick();
  // The old window is destroyed before the new one is created, so two windows never exist at once.
  mEditorWindow.reset();
  mEditorWindow = EditorWindow::Open(*this, parent);
  return 1;
}

void IPlugVST2::EditorIdle()
{
  // With no window open, the idle timer is not ticked either.
  if (!mEditorWindow)
    return;
  mEditorWindow->HandleEvents();
  if (!IdleTimer::kTicksItself)
    GetIdleTimer().TickIfDue();
}

void IPlugVST2::SetHostBlockSize(int blockSize)
{
  // The buffers are resized for the new block size before the setup is applied. The sample rate
  // stays the one already set.
  mBuffers.Resize(MaxNInChans(), MaxNOutChans(), blockSize);
  ApplyProcessingSetup(GetSampleRate(), blockSize);
}

// Accepted: one or two channels on each side. The inputs the host connects
// are the ones the audio path processes.
bool IPlugVST2::SetSpeakerArrangement(const vst_speaker_arrangement* input, const vst_speaker_arrangement* output)
{
  if (!input || !output)
    return false;
  const int nIn = input->channels;
  const int nOut = output->channels;
  // With two input channels at most, a host asking for six gets false, and the connections stay as
  // they were.
  if (nIn < 1 || nIn > MaxNInChans() || nOut < 1 || nOut > MaxNOutChans())
    return false;
  SetChannelConnections(nIn, nOut);
  return true;
}

} // namespace iplug
