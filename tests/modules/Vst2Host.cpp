/*
 * Loads the built VST 2.4 module once per process and wraps each instance it creates. An Instance
 * calls an exported entry with its own callback, stores itself in the record's host_internal so
 * the plug-in's host requests reach OnHostCall, and then opens the instance; the destructor closes
 * it. Every request goes through the record's control function via Dispatch, and chunks are copied
 * in and out as byte vectors. OnHostCall counts automation and display updates in public fields
 * that tests read and clear, and answers time requests only while transportFlags holds a value.
 */
#include "Vst2Host.h"

#include <cmath>
#include <dlfcn.h>
#include <stdexcept>

namespace tavrel::test::vst2 {

namespace {

void* Module()
{
  // A static local is initialised once, in a way the language makes thread-safe; if dlopen fails,
  // the exception leaves it uninitialised and the next call tries again.
  static void* handle = [] {
    void* h = dlopen(TAVREL_VST2_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!h)
      throw std::runtime_error(dlerror());
    return h;
  }();
  return handle;
}

} // namespace

// Null when the module does not export the name; ExportedEntry turns that into an exception.
Entry FindEntry(const char* name) { return reinterpret_cast<Entry>(dlsym(Module(), name)); }

namespace {

Entry ExportedEntry(const char* name)
{
  Entry entry = FindEntry(name);
  if (!entry)
    throw std::runtime_error(std::string("entry not exported: ") + name);
  return entry;
}

} // namespace

Instance::Instance(const char* entryName)
  : Instance(ExportedEntry(entryName))
{
}

Instance::Instance(Entry entry)
{
  mEffect = entry(reinterpret_cast<void*>(&HostCallback));
  if (!mEffect)
    throw std::runtime_error("the entry made no instance");
  // Must be set before kOpen, since the plug-in may call back while opening and HostCallback finds
  // this object through host_internal.
  mEffect->host_internal = this;
  Dispatch(kOpen);
}

Instance::~Instance() { Close(); }

void Instance::Close()
{
  if (mEffect)
    Dispatch(kClose);
  // Setting the pointer to null makes a second Close, including the one in the destructor, do
  // nothing.
  mEffect = nullptr;
}

intptr_t Instance::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  return mEffect->control(mEffect, VST_EFFECT_OPCODE(opcode), index, value, ptr, opt);
}

void Instance::Prepare(double sampleRate, int blockSize)
{
  Dispatch(kSetSampleRate, 0, 0, nullptr, float(sampleRate));
  Dispatch(kSetBlockSize, 0, blockSize);
  Dispatch(kMainsChanged, 0, 1);
}

bool Instance::SetChannels(int nIn, int nOut)
{
  vst_speaker_arrangement in{};
  vst_speaker_arrangement out{};
  in.channels = nIn;
  in.type = nIn == 1 ? VST_ARRANGEMENT_TYPE_MONO : VST_ARRANGEMENT_TYPE_STEREO;
  out.channels = nOut;
  out.type = nOut == 1 ? VST_ARRANGEMENT_TYPE_MONO : VST_ARRANGEMENT_TYPE_STEREO;
  return Dispatch(kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out) == 1;
}

std::string Instance::Text(int32_t opcode, int32_t index)
{
  // A zeroed 256-byte buffer, so the result ends at a terminator even when the plug-in writes
  // nothing.
  char text[256] = {};
  Dispatch(opcode, index, 0, text);
  return text;
}

std::vector<uint8_t> Instance::GetChunk(int32_t index)
{
  void* data = nullptr;
  const intptr_t size = Dispatch(kGetChunk, index, 0, &data);
  // No data or a size of zero or less gives an empty vector.
  if (size <= 0 || !data)
    return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Copied at once, because the buffer belongs to the plug-in.
  return {bytes, bytes + size};
}

intptr_t Instance::SetChunk(int32_t index, const std::vector<uint8_t>& bytes)
{
  // Copied because the dispatcher takes a non-const pointer and bytes is const.
  std::vector<uint8_t> copy = bytes;
  return Dispatch(kSetChunk, index, intptr_t(copy.size()), copy.data());
}

intptr_t Instance::HostCallback(vst_effect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
  // A null effect or null host_internal, as in a callback before the constructor sets it, answers
  // 0.
  auto* host = effect ? static_cast<Instance*>(effect->host_internal) : nullptr;
  return host ? host->OnHostCall(opcode, index, opt) : 0;
}

intptr_t Instance::OnHostCall(int32_t opcode, int32_t index, float opt)
{
  switch (opcode)
  {
    case kHostAutomate:
      automateCalls.push_back({index, opt});
      return 0;
    case kHostGetTime:
      // With no flags set the host answers 0, meaning it gives no time information.
      if (!transportFlags)
        return 0;
      // The sample rate is fixed at 44100 Hz, the same rate Sine uses.
      mTimeInfo.sampleRate = 44100.0;
      mTimeInfo.flags = *transportFlags;
      return reinterpret_cast<intptr_t>(&mTimeInfo);
    case kHostUpdateDisplay:
      ++updateDisplayCalls;
      return 1;
    default:
      return 0;
  }
}

template <typename Sample>
Buffers<Sample> Sine(int channels, int frames, double amplitude)
{
  Buffers<Sample> buffers(channels, frames);
  for (auto& channel : buffers.samples)
    for (int i = 0; i < frames; ++i)
      channel[size_t(i)] = Sample(amplitude * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
  return buffers;
}

// Explicit instantiations for the two sample types the header declares.
template Buffers<float> Sine<float>(int, int, double);
template Buffers<double> Sine<double>(int, int, double);

void Process(Instance& plugin, Buffers<float>& in, Buffers<float>& out)
{
  vst_effect* effect = plugin.Effect();
  // The frame count is the first input channel's length, so out must have at least that many
  // frames per channel.
  effect->process_float(effect, in.Pointers(), out.Pointers(), int32_t(in.samples.front().size()));
}

void Process(Instance& plugin, Buffers<double>& in, Buffers<double>& out)
{
  vst_effect* effect = plugin.Effect();
  effect->process_double(effect, in.Pointers(), out.Pointers(), int32_t(in.samples.front().size()));
}

} // namespace tavrel::test::vst2
