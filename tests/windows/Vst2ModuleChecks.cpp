// The Windows VST 2.4 DLL, loaded the way a Windows host loads it: LoadLibraryW,
// one of its two entries, then only the effect record.
#include "Checks.h"
#include "EditorHostWindow.h"
#include "Signal.h"
#include "Win32Module.h"
#include "core/PluginConfig.h"

#include <xaymar-vst2/vst.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tavrel::wintest {

namespace {

// Frames per processing call, also announced to the plug-in as its block size.
constexpr int kBlock = 256;
constexpr size_t kDefaultProgramChunkSize = 599;
constexpr int32_t kThresholdIndex = 0;

// Dispatcher opcodes of the VST 2.4 protocol that this test sends, converted to the library's
// opcode type in Dispatch.
enum Opcode : int32_t
{
  kOpen = 0,
  kClose = 1,
  kSetSampleRate = 10,
  kSetBlockSize = 11,
  kMainsChanged = 12,
  kEditGetRect = 13,
  kEditOpen = 14,
  kEditClose = 15,
  kEditIdle = 19,
  kGetChunk = 23,
  kSetChunk = 24,
  kSetSpeakerArrangement = 42,
};
constexpr int32_t kProgramChunk = 1;
constexpr int32_t kHostVersion = 1;
// The host opcode by which a plug-in asks for a new editor size.
constexpr int32_t kHostSizeWindow = 15;

using Entry = vst_effect* (*)(void* hostCallback);

// The editor sizes the plug-ins have asked this host for.
std::vector<SIZE> gSizeRequests;

// For a size request the width comes in index and the height in value. A request for 1200 by 900
// is recorded as {1200, 900} and granted with 1. The version query gets 2400, and anything else
// gets 0.
intptr_t HostCallback(vst_effect*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
  if (opcode == kHostSizeWindow)
  {
    gSizeRequests.push_back({index, LONG(value)});
    return 1;
  }
  return opcode == kHostVersion ? 2400 : 0;
}

intptr_t Dispatch(vst_effect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
{
  return effect->control(effect, VST_EFFECT_OPCODE(opcode), index, value, ptr, opt);
}

vst_effect* Open(Entry entry)
{
  // The entry gets the host callback as an untyped pointer; a null result leaves nothing to open.
  vst_effect* effect = entry(reinterpret_cast<void*>(&HostCallback));
  if (effect)
    Dispatch(effect, kOpen);
  return effect;
}

// Input and output get the same arrangement. The input travels in value and the output in ptr, and
// only a result of 1 counts as accepted.
bool SetChannels(vst_effect* effect, int channels)
{
  vst_speaker_arrangement in{};
  in.channels = channels;
  in.type = channels == 1 ? VST_ARRANGEMENT_TYPE_MONO : VST_ARRANGEMENT_TYPE_STEREO;
  vst_speaker_arrangement out = in;
  return Dispatch(effect, kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out) == 1;
}

// One block of a sine through double-precision processing.
bool ProcessesSignal(vst_effect* effect, int channels)
{
  const Channels in = SineBlock(channels, kBlock);
  Channels out = SilentBlock(channels, kBlock);
  std::vector<const double*> inPointers;
  std::vector<double*> outPointers;
  for (int c = 0; c < channels; ++c)
  {
    inPointers.push_back(in[size_t(c)].data());
    outPointers.push_back(out[size_t(c)].data());
  }
  effect->process_double(effect, inPointers.data(), outPointers.data(), kBlock);
  return CarriesSignal(out);
}

std::vector<uint8_t> ProgramChunk(vst_effect* effect)
{
  void* data = nullptr;
  // The plug-in returns the chunk's size and puts a pointer to its bytes in data. The bytes are
  // copied into a vector the caller owns.
  const intptr_t size = Dispatch(effect, kGetChunk, kProgramChunk, 0, &data);
  // A size of zero or less, or a missing pointer, gives an empty chunk.
  if (size <= 0 || !data)
    return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return {bytes, bytes + size};
}

void CheckRecord(CheckLog& log, const vst_effect* effect, const char* entryName)
{
  const std::string entry = entryName;
  log.Expect(effect->magic_number == 0x56737450, entry + ": magic VstP");
  log.Expect(effect->num_programs == 1 && effect->num_params == 17, entry + ": 1 program, 17 parameters");
  log.Expect(effect->num_inputs == 2 && effect->num_outputs == 2, entry + ": 2 inputs, 2 outputs");
  log.Expect(effect->flags == 0x1039, entry + ": flags 0x1039");
  log.Expect(effect->delay == 0 && effect->_unknown_float_00 == 1.0f, entry + ": no delay, ratio 1");
  log.Expect(uint32_t(effect->unique_id) == kPluginCode && effect->version == 10000,
             entry + ": unique ID is the plug-in code, version 10000");
}

SIZE EditorRect(vst_effect* effect)
{
  vst_rect* rect = nullptr;
  // The plug-in fills in a pointer to its rectangle. Without an answer of 1 and a rectangle, the
  // size is 0 by 0.
  if (Dispatch(effect, kEditGetRect, 0, 0, &rect) != 1 || !rect)
    return {0, 0};
  return {rect->right - rect->left, rect->bottom - rect->top};
}

// The editor opened in a window of ours and closed again, twice: the second
// opening must find everything as the first did.
void CheckEditor(CheckLog& log, vst_effect* effect, unsigned dpi)
{
  EditorHostWindow host;
  for (const char* label : {"opening 1: ", "opening 2: "})
  {
    const SIZE before = EditorRect(effect);
    log.Expect(before.cx == 800 && before.cy == 600, std::string(label) + "the editor's rectangle is 800 by 600");
    // Cleared before each opening, so only the requests made by this opening and the idle call
    // after it are checked.
    gSizeRequests.clear();
    // When the editor does not open, the rest of this opening's checks are skipped.
    if (!log.Expect(Dispatch(effect, kEditOpen, 0, 0, host.Handle()) == 1,
                    std::string(label) + "the editor opens in the host's window"))
      continue;
    Dispatch(effect, kEditIdle);
    CheckOpenEditor(log, label, host, dpi, {gSizeRequests, EditorRect(effect)});
    // Taken before closing, so CheckClosedEditor can tell the old window is gone.
    const HWND editorWindow = host.EditorChild();
    Dispatch(effect, kEditClose);
    CheckClosedEditor(log, label, host, editorWindow);
  }
}

} // namespace

void CheckVst2Module(CheckLog& log, const std::wstring& modulePath, unsigned editorDpi)
{
  log.BeginGroup("VST 2.4 module");
  Win32Module module(modulePath);
  if (!log.Expect(module.IsLoaded(), "LoadLibraryW loads the DLL"))
    return;
  const auto pluginMain = module.Find<Entry>("VSTPluginMain");
  const auto legacyMain = module.Find<Entry>("main");
  if (!log.Expect(pluginMain && legacyMain, "exports VSTPluginMain and main"))
    return;

  vst_effect* effect = Open(pluginMain);
  vst_effect* other = Open(legacyMain);
  // Both entries are called once; two distinct records show they do not share an instance.
  if (!log.Expect(effect && other && effect != other, "each entry makes its own instance"))
    return;
  CheckRecord(log, effect, "VSTPluginMain");
  CheckRecord(log, other, "main");

  // Sample rate and block size are set before the mains are switched on with value 1, and
  // processing runs only after that.
  Dispatch(effect, kSetSampleRate, 0, 0, nullptr, 44100.0f);
  Dispatch(effect, kSetBlockSize, 0, kBlock);
  Dispatch(effect, kMainsChanged, 0, 1);
  log.Expect(ProcessesSignal(effect, 2), "stereo processing gives a finite, non-silent output");
  log.Expect(SetChannels(effect, 1), "takes a mono arrangement");
  log.Expect(ProcessesSignal(effect, 1), "mono processing gives a finite, non-silent output");

  // The other instance has no changed parameter, so its chunk is the default one.
  log.Expect(ProgramChunk(other).size() == kDefaultProgramChunkSize, "default program chunk is 599 bytes");
  effect->set_parameter(effect, kThresholdIndex, 0.25f);
  const std::vector<uint8_t> chunk = ProgramChunk(effect);
  // The chunk's size goes in value and its bytes in ptr; 1 means the other instance took it.
  log.Expect(Dispatch(other, kSetChunk, kProgramChunk, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())) == 1,
             "another instance takes the program chunk");
  log.Expect(std::abs(other->get_parameter(other, kThresholdIndex) - 0.25f) < 1e-6f, "the threshold arrives with the chunk");
  log.Expect(ProgramChunk(other) == chunk, "program chunk round trip gives the same bytes");
  CheckEditor(log, effect, editorDpi);

  // Both instances are closed before the module object goes out of scope.
  Dispatch(effect, kClose);
  Dispatch(other, kClose);
}

} // namespace tavrel::wintest
