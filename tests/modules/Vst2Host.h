#pragma once
// A small VST 2.4 host: loads the built module, creates instances through
// its exported entries and drives them only through the effect record.
#include <cstddef>
#include <cstdint>

#if !defined(__cdecl)
#define __cdecl
#endif
#include <xaymar-vst2/vst.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrel::test::vst2 {

// Dispatcher requests, by their numbers in the VST 2.4 interface.
enum Opcode : int32_t
{
  kOpen = 0,
  kClose = 1,
  kSetProgram = 2,
  kGetProgram = 3,
  kGetProgramName = 5,
  kGetParamLabel = 6,
  kGetParamDisplay = 7,
  kGetParamName = 8,
  kSetSampleRate = 10,
  kSetBlockSize = 11,
  kMainsChanged = 12,
  kEditGetRect = 13,
  kEditOpen = 14,
  kEditClose = 15,
  kEditIdle = 19,
  kGetChunk = 23,
  kSetChunk = 24,
  kCanBeAutomated = 26,
  kGetPlugCategory = 35,
  kSetSpeakerArrangement = 42,
  kGetEffectName = 45,
  kGetVendorString = 47,
  kGetProductString = 48,
  kGetVendorVersion = 49,
  kCanDo = 51,
  kGetTailSize = 52,
  kGetVstVersion = 58,
};

// Host requests the plug-in sends, by number.
enum HostOpcode : int32_t
{
  kHostAutomate = 0,
  kHostGetTime = 7,
  kHostUpdateDisplay = 42,
  kHostBeginEdit = 43,
  kHostEndEdit = 44,
};

// The host's time information, as the interface lays it out.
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

constexpr int32_t kTransportPlaying = 1 << 1;

using Entry = vst_effect* (*)(void* hostCallback);

// The module built with these tests, loaded once per process.
Entry FindEntry(const char* name);

struct AutomateCall
{
  int32_t index;
  float value;
};

// One instance, created through the named entry with this host's callback,
// opened, and closed when the object goes.
class Instance
{
public:
  explicit Instance(const char* entryName = "VSTPluginMain");
  // Through an entry of a module the caller loaded itself.
  explicit Instance(Entry entry);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  vst_effect* Effect() const { return mEffect; }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

  void Prepare(double sampleRate, int blockSize);
  // Sets a speaker arrangement; returns the plug-in's answer.
  bool SetChannels(int nIn, int nOut);

  float Get(int index) const { return mEffect->get_parameter(mEffect, uint32_t(index)); }
  void Set(int index, float value) { mEffect->set_parameter(mEffect, uint32_t(index), value); }
  std::string Text(int32_t opcode, int32_t index = 0);

  std::vector<uint8_t> GetChunk(int32_t index);
  intptr_t SetChunk(int32_t index, const std::vector<uint8_t>& bytes);

  // Transport flags the host reports; none means the host gives no time
  // information at all.
  std::optional<int32_t> transportFlags;
  std::vector<AutomateCall> automateCalls;
  int updateDisplayCalls = 0;

  // Closes the instance now; the host's record is gone afterwards.
  void Close();

private:
  static intptr_t HostCallback(vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt);
  intptr_t OnHostCall(int32_t opcode, int32_t index, float opt);

  vst_effect* mEffect = nullptr;
  TimeInfo mTimeInfo{};
};

// The channel buffers of one processing call.
template <typename Sample>
struct Buffers
{
  Buffers(int channels, int frames, Sample fill = 0)
    : samples(size_t(channels), std::vector<Sample>(size_t(frames), fill))
  {
    for (auto& channel : samples)
      pointers.push_back(channel.data());
  }
  Sample** Pointers() { return pointers.data(); }

  std::vector<std::vector<Sample>> samples;
  std::vector<Sample*> pointers;
};

// A sine of the given peak level on every channel.
template <typename Sample>
Buffers<Sample> Sine(int channels, int frames, double amplitude);

void Process(Instance& plugin, Buffers<float>& in, Buffers<float>& out);
void Process(Instance& plugin, Buffers<double>& in, Buffers<double>& out);

} // namespace tavrel::test::vst2
