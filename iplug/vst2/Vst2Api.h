#pragma once
// The VST 2.4 binary interface: the effect record and the opcode numbers
// come from Debian's clean-room header; what that header leaves unnamed or
// declares differently from the interface hosts actually call is declared
// here.

// The header uses size_t without including what declares it.
#include <cstddef>
#include <cstdint>

#if !defined(_WIN32) && !defined(__cdecl)
// Only 32-bit Windows has more than one calling convention to choose from.
#define __cdecl
#endif
#include <xaymar-vst2/vst.h>

namespace iplug::vst2 {

// The host's callback. The header gives its last argument as an integer;
// hosts pass a float there (the automated value, for one), which travels in
// a different register.
using HostCallback = intptr_t (*)(vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);

// Requests the plug-in sends to the host.
enum HostOpcode : int32_t
{
  kHostAutomate = 0,
  kHostGetTime = 7,
  kHostSizeWindow = 15,
  kHostUpdateDisplay = 42,
  kHostBeginEdit = 43,
  kHostEndEdit = 44,
};

// Requests the host sends to the plug-in, named where the header only
// numbers them.
constexpr VST_EFFECT_OPCODE kEffOpen = VST_EFFECT_OPCODE_CREATE;
constexpr VST_EFFECT_OPCODE kEffClose = VST_EFFECT_OPCODE_DESTROY;
constexpr VST_EFFECT_OPCODE kEffSetProgram = VST_EFFECT_OPCODE_02;
constexpr VST_EFFECT_OPCODE kEffGetProgram = VST_EFFECT_OPCODE_03;
constexpr VST_EFFECT_OPCODE kEffGetProgramName = VST_EFFECT_OPCODE_05;
constexpr VST_EFFECT_OPCODE kEffGetParamLabel = VST_EFFECT_OPCODE_PARAM_GETLABEL;
constexpr VST_EFFECT_OPCODE kEffGetParamDisplay = VST_EFFECT_OPCODE_PARAM_GETVALUE;
constexpr VST_EFFECT_OPCODE kEffGetParamName = VST_EFFECT_OPCODE_PARAM_GETNAME;
constexpr VST_EFFECT_OPCODE kEffSetSampleRate = VST_EFFECT_OPCODE_SET_SAMPLE_RATE;
constexpr VST_EFFECT_OPCODE kEffSetBlockSize = VST_EFFECT_OPCODE_SET_BLOCK_SIZE;
constexpr VST_EFFECT_OPCODE kEffMainsChanged = VST_EFFECT_OPCODE_SUSPEND;
constexpr VST_EFFECT_OPCODE kEffEditGetRect = VST_EFFECT_OPCODE_WINDOW_GETRECT;
constexpr VST_EFFECT_OPCODE kEffEditOpen = VST_EFFECT_OPCODE_WINDOW_CREATE;
constexpr VST_EFFECT_OPCODE kEffEditClose = VST_EFFECT_OPCODE_WINDOW_DESTROY;
constexpr VST_EFFECT_OPCODE kEffEditIdle = VST_EFFECT_OPCODE_13;
constexpr VST_EFFECT_OPCODE kEffGetChunk = VST_EFFECT_OPCODE_17;
constexpr VST_EFFECT_OPCODE kEffSetChunk = VST_EFFECT_OPCODE_18;
constexpr VST_EFFECT_OPCODE kEffCanBeAutomated = VST_EFFECT_OPCODE_PARAM_ISAUTOMATABLE;
constexpr VST_EFFECT_OPCODE kEffGetPlugCategory = VST_EFFECT_OPCODE_EFFECT_CATEGORY;
constexpr VST_EFFECT_OPCODE kEffSetSpeakerArrangement = VST_EFFECT_OPCODE_SET_SPEAKER_ARRANGEMENT;
constexpr VST_EFFECT_OPCODE kEffGetEffectName = VST_EFFECT_OPCODE_EFFECT_NAME;
constexpr VST_EFFECT_OPCODE kEffGetVendorString = VST_EFFECT_OPCODE_VENDOR_NAME;
constexpr VST_EFFECT_OPCODE kEffGetProductString = VST_EFFECT_OPCODE_PRODUCT_NAME;
constexpr VST_EFFECT_OPCODE kEffGetVendorVersion = VST_EFFECT_OPCODE_VENDOR_VERSION;
constexpr VST_EFFECT_OPCODE kEffCanDo = VST_EFFECT_OPCODE_SUPPORTS;
constexpr VST_EFFECT_OPCODE kEffGetTailSize = VST_EFFECT_OPCODE_TAIL_SAMPLES;
constexpr VST_EFFECT_OPCODE kEffGetVstVersion = VST_EFFECT_OPCODE_VST_VERSION;

// Effect record flags.
enum EffectFlags : int32_t
{
  kFlagHasEditor = 1 << 0,
  kFlagCanMono = 1 << 3,
  kFlagCanReplacing = 1 << 4,
  kFlagProgramChunks = 1 << 5,
  kFlagIsSynth = 1 << 8,
  kFlagCanDoubleReplacing = 1 << 12,
};

// The plug-in category of an effect.
constexpr intptr_t kPlugCategoryEffect = VST_CATEGORY_01;

// Answers to a host's "can do" question.
constexpr intptr_t kCanDoYes = 1;
constexpr intptr_t kCanDoNo = -1;
constexpr intptr_t kCanDoUnknown = 0;

// The host's time information, as its get-time request returns it.
struct TimeInfo
{
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};

constexpr int32_t kTimeTransportPlaying = 1 << 1;

// Longest texts, terminating zero included, that hosts make room for. The
// parameter texts use the extended length that hosts commonly allow rather
// than the interface's original eight bytes.
constexpr size_t kMaxParamTextLength = 32;
constexpr size_t kMaxProgramNameLength = 24;
constexpr size_t kMaxEffectNameLength = 32;
constexpr size_t kMaxVendorTextLength = 64;

} // namespace iplug::vst2
