// The VST3 adapter's contract with the plug-in it carries, checked with a
// plug-in that records every hook the adapter calls.
#include "ComponentHandler.h"
#include "HostUnknown.h"
#include "MemoryStream.h"
#include "ParameterChanges.h"
#include "ParameterIds.h"
#include "SpyPlugin.h"
#include "../unit/EditorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::test {
namespace {

using Change = SpyPlugin::Change;
// This is the largest block given to setup_processing; longer process calls are cut into slices of
// at most this size, so 138 frames become 64, 64 and 10.
constexpr int kMaxFrames = 64;

// The host's run loop: it keeps the timers registered with it and fires
// them when the test says so.
struct RunLoop
{
  // The order of the members matters: the funknown entries come first and the run loop entries
  // follow, as a v3 interface table has them.
  struct Vtable
  {
    v3_funknown unknown;
    v3_run_loop loop;
  };

  // This must stay the first member, because the object's own address is handed out as the
  // interface pointer, which points to this vtable pointer.
  const Vtable* vtable;
  uint32_t refCount = 1;
  // The timers registered by the plug-in, kept in the order they were registered; unregistering
  // removes them.
  std::vector<v3_timer_handler**> timers;
  // The interval of each registration, recorded in the same order as the timers.
  std::vector<uint64_t> intervals;

  RunLoop();
  // Reports whether iid names either of the two interfaces in Vtable.
  static bool Implements(const v3_tuid iid)
  {
    return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_run_loop_iid);
  }
  // Calls on_timer once on each timer that is registered now, as one tick of the run loop.
  void Fire()
  {
    for (v3_timer_handler** timer : timers)
      v3_cpp_obj(timer)->on_timer(timer);
  }
};

// Registering or unregistering an event handler is refused; registering a timer records it and its
// interval, and unregistering erases it.
constexpr RunLoop::Vtable kRunLoopVtable{
  render::HostUnknown<RunLoop>(),
  {
    [](void*, v3_event_handler**, int) -> v3_result { return V3_NOT_IMPLEMENTED; },
    [](void*, v3_event_handler**) -> v3_result { return V3_NOT_IMPLEMENTED; },
    [](void* self, v3_timer_handler** timer, uint64_t ms) -> v3_result {
      static_cast<RunLoop*>(self)->timers.push_back(timer);
      static_cast<RunLoop*>(self)->intervals.push_back(ms);
      return V3_OK;
    },
    [](void* self, v3_timer_handler** timer) -> v3_result {
      // std::erase removes every entry equal to the timer, so a timer registered twice leaves the
      // list completely.
      std::erase(static_cast<RunLoop*>(self)->timers, timer);
      return V3_OK;
    },
  }};

RunLoop::RunLoop() : vtable(&kRunLoopVtable) {}

// A host context that gives the plug-in the host's name and, when it has
// one, the host's run loop.
struct NamedHost
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_host_application application;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;
  std::string name;
  RunLoop* runLoop = nullptr;

  explicit NamedHost(std::string hostName);
  // The reinterpret_cast works because vtable is the first member, as in RunLoop.
  v3_funknown** Interface() { return reinterpret_cast<v3_funknown**>(this); }
};

constexpr NamedHost::Vtable kNamedHostVtable{
  {
    [](void* self, const v3_tuid iid, void** obj) -> v3_result {
      auto* host = static_cast<NamedHost*>(self);
      // The run loop is only offered when the test gave one; its count is raised so that the test
      // can later check that the adapter released it.
      if (v3_tuid_match(iid, v3_run_loop_iid) && host->runLoop)
      {
        ++host->runLoop->refCount;
        *obj = host->runLoop;
        return V3_OK;
      }
      // Both the base interface and the host application interface are answered by this same
      // object.
      if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid))
      {
        ++host->refCount;
        *obj = self;
        return V3_OK;
      }
      *obj = nullptr;
      // On failure obj is cleared, so the caller never keeps a stale pointer.
      return V3_NO_INTERFACE;
    },
    [](void* self) -> uint32_t { return ++static_cast<NamedHost*>(self)->refCount; },
    [](void* self) -> uint32_t { return --static_cast<NamedHost*>(self)->refCount; },
  },
  {
    [](void* self, v3_str_128 name) -> v3_result {
      // Widens each byte to a 16-bit unit; the loop runs up to and including size(), so the
      // terminating zero is copied too.
      const std::string& text = static_cast<NamedHost*>(self)->name;
      for (size_t i = 0; i <= text.size(); ++i)
        name[i] = int16_t(text.c_str()[i]);
      return V3_OK;
    },
    [](void*, v3_tuid, v3_tuid, void** obj) -> v3_result {
      *obj = nullptr;
      // Creating host objects is refused, and obj is cleared.
      return V3_NOT_IMPLEMENTED;
    },
  }};

NamedHost::NamedHost(std::string hostName) : vtable(&kNamedHostVtable), name(std::move(hostName)) {}

// The channel context a host hands over: only the channel's name.
struct ChannelContext
{
  struct Vtable
  {
    v3_funknown unknown;
    v3_attribute_list list;
  };

  const Vtable* vtable;
  uint32_t refCount = 1;
  std::string channelName;

  explicit ChannelContext(std::string name);
  static bool Implements(const v3_tuid iid)
  {
    return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_attribute_list_iid);
  }
  v3_attribute_list** Interface() { return reinterpret_cast<v3_attribute_list**>(this); }
};

constexpr ChannelContext::Vtable kChannelContextVtable{
  render::HostUnknown<ChannelContext>(),
  {
    [](void*, const char*, int64_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
    [](void*, const char*, int64_t*) -> v3_result { return V3_FALSE; },
    [](void*, const char*, double) -> v3_result { return V3_NOT_IMPLEMENTED; },
    [](void*, const char*, double*) -> v3_result { return V3_FALSE; },
    [](void*, const char*, const int16_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
    [](void* self, const char* id, int16_t* text, uint32_t sizeInBytes) -> v3_result {
      const std::string& name = static_cast<ChannelContext*>(self)->channelName;
      // Only the "channel name" key answers, and only when the buffer holds the name and its
      // terminator as 16-bit units: "Drums 1" needs 2 × 8 = 16 bytes.
      if (std::string(id) != "channel name" || sizeInBytes < 2 * (name.size() + 1))
        return V3_FALSE;
      for (size_t i = 0; i <= name.size(); ++i)
        text[i] = int16_t(name.c_str()[i]);
      return V3_OK;
    },
    [](void*, const char*, const void*, uint32_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
    [](void*, const char*, const void**, uint32_t*) -> v3_result { return V3_FALSE; },
  }};

ChannelContext::ChannelContext(std::string name) : vtable(&kChannelContextVtable), channelName(std::move(name)) {}

// A memory stream whose reads report failure whenever they deliver fewer
// bytes than asked for, as some hosts' streams do at the end.
struct ShortReadFailingStream : render::MemoryStream
{
  ShortReadFailingStream()
  {
    // The table is built once and shared by every instance of this stream.
    static const render::MemoryStream::Vtable table = [] {
      // The base read is kept in a static because the lambda below must not capture anything, so
      // that it can convert to a function pointer.
      static const auto read = render::MemoryStream().vtable->stream.read;
      render::MemoryStream::Vtable t = *render::MemoryStream().vtable;
      t.stream.read = [](void* self, void* buffer, int32_t n, int32_t* got) -> v3_result {
        int32_t delivered = 0;
        read(self, buffer, n, &delivered);
        *got = delivered;
        // got still reports the bytes that were really delivered, but any short read is flagged as
        // V3_FALSE.
        return delivered == n ? V3_OK : V3_FALSE;
      };
      return t;
    }();
    vtable = &table;
  }
};

class Vst3Adapter : public ::testing::Test
{
protected:
  // Every test starts with a host named "Test Host" that has no run loop.
  void SetUp() override { Make("Test Host"); }
  void TearDown() override { Release(); }

  // Queries the three interfaces from the spy, then initialises the component with the host
  // context; the tests that change the host name or run loop first call Release and then call this
  // again.
  void Make(const std::string& hostName, RunLoop* runLoop = nullptr)
  {
    host = std::make_unique<NamedHost>(hostName);
    host->runLoop = runLoop;
    spy = new SpyPlugin;
    v3_funknown** unknown = spy->AudioProcessorInterface();
    ASSERT_EQ(v3_cpp_obj_query_interface(unknown, v3_component_iid, &component), V3_OK);
    ASSERT_EQ(v3_cpp_obj_query_interface(unknown, v3_audio_processor_iid, &processor), V3_OK);
    ASSERT_EQ(v3_cpp_obj_query_interface(unknown, v3_edit_controller_iid, &controller), V3_OK);
    v3_cpp_obj_unref(unknown);
    ASSERT_EQ(v3_cpp_obj_initialize(component, host->Interface()), V3_OK);
  }

  void Release()
  {
    // Terminate comes before the references are dropped, so that the adapter can unregister from
    // the host while it is still alive.
    v3_cpp_obj_terminate(component);
    v3_cpp_obj_unref(controller);
    v3_cpp_obj_unref(processor);
    v3_cpp_obj_unref(component);
  }

  void Setup(int channels, int32_t sampleSize, double rate = 48000.0)
  {
    // The same arrangement is used for the input and output buses: mono for one channel, left and
    // right otherwise.
    v3_speaker_arrangement arrangement = channels == 1 ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
    ASSERT_EQ(v3_cpp_obj(processor)->set_bus_arrangements(processor, &arrangement, 1, &arrangement, 1), V3_OK);
    v3_process_setup setup{V3_REALTIME, sampleSize, kMaxFrames, rate};
    ASSERT_EQ(v3_cpp_obj(processor)->setup_processing(processor, &setup), V3_OK);
  }

  // One 32-bit process call over `frames` samples of ones per channel.
  v3_result Process(int frames, int inputChannels, render::ParameterChanges* changes = nullptr,
                    v3_process_context* context = nullptr, render::ParameterChanges* reported = nullptr)
  {
    // Two input channels of ones are always built; inputChannels only decides how many of them the
    // bus shows.
    inputs.assign(2, std::vector<float>(size_t(frames), 1.0f));
    outputs.assign(2, std::vector<float>(size_t(frames), 0.0f));
    float* in[2] = {inputs[0].data(), inputs[1].data()};
    float* out[2] = {outputs[0].data(), outputs[1].data()};
    v3_audio_bus_buffers inBus{};
    inBus.num_channels = inputChannels;
    inBus.channel_buffers_32 = in;
    v3_audio_bus_buffers outBus{};
    // With no input channels, the output bus still has two channels, so that the plug-in has
    // somewhere to write.
    outBus.num_channels = inputChannels > 0 ? inputChannels : 2;
    outBus.channel_buffers_32 = out;

    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    // A null pointer means the host sends no parameter changes, or takes none back.
    data.input_params = changes ? changes->Interface() : nullptr;
    data.output_params = reported ? reported->Interface() : nullptr;
    data.ctx = context;
    return v3_cpp_obj(processor)->process(processor, &data);
  }

  // Saves the component's state into a memory stream and returns its bytes.
  std::vector<uint8_t> State()
  {
    render::MemoryStream stream;
    EXPECT_EQ(v3_cpp_obj(component)->get_state(component, stream.Interface()), V3_OK);
    return stream.bytes;
  }

  std::unique_ptr<NamedHost> host;
  SpyPlugin* spy = nullptr;
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
};

TEST_F(Vst3Adapter, InitialisationRunsEveryHandlerWithTheResetSourceAndLearnsTheHostName)
{
  // During initialise, each parameter handler runs once with the reset source and offset -1.
  const std::vector<Change> expected{{0, iplug::kReset, -1}, {1, iplug::kReset, -1}};
  EXPECT_EQ(spy->changes, expected);
  EXPECT_EQ(spy->uiChanges, expected);
  EXPECT_EQ(spy->GetHostName(), "test host");
  // A second initialise is refused.
  EXPECT_EQ(v3_cpp_obj_initialize(component, host->Interface()), V3_FALSE) << "already initialised";
}

TEST_F(Vst3Adapter, SetupTakesRateAndBlockSizeThenResets)
{
  ASSERT_NO_FATAL_FAILURE(Setup(2, V3_SAMPLE_32, 96000.0));
  // setup_processing resets the plug-in once, with the given rate and kMaxFrames.
  EXPECT_EQ(spy->resetRates, std::vector<double>{96000.0});
  EXPECT_EQ(spy->resetBlockSizes, std::vector<int>{kMaxFrames});
  ASSERT_EQ(v3_cpp_obj(processor)->set_processing(processor, true), V3_OK);
  EXPECT_EQ(spy->resetRates.size(), 1u) << "starting to process does not reset";
}

TEST_F(Vst3Adapter, EachQueueDeliversItsLastPointBeforeTheBlockRuns)
{
  ASSERT_NO_FATAL_FAILURE(Setup(2, V3_SAMPLE_32));
  spy->changes.clear();
  render::ParameterChanges changes;
  changes.AddPoint(SpyPlugin::kGain, 0, 0.2);
  changes.AddPoint(SpyPlugin::kGain, 17, 0.75);
  changes.AddPoint(SpyPlugin::kSwitch, 3, 1.0);
  ASSERT_EQ(Process(32, 2, &changes), V3_OK);

  // Only the last point of each queue is delivered, with its sample offset: gain at 17 and the
  // switch at 3.
  const std::vector<Change> expected{{SpyPlugin::kGain, iplug::kHost, 17}, {SpyPlugin::kSwitch, iplug::kHost, 3}};
  EXPECT_EQ(spy->changes, expected);
  // The two UI changes are the ones left from initialisation; changes from the host's queues do
  // not add to them.
  EXPECT_TRUE(spy->uiChanges.size() == 2u) << "only the initialisation reaches the editor side";
  ASSERT_EQ(spy->blocks.size(), 1u);
  // The block already sees the gain of the last point, 0.75, because the changes are applied
  // before the block runs.
  EXPECT_EQ(spy->blocks[0].gainWhenProcessed, 5.0);
}

TEST_F(Vst3Adapter, TransportFlagFollowsThePlayingBitAndStaysWithoutContext)
{
  ASSERT_NO_FATAL_FAILURE(Setup(2, V3_SAMPLE_32));
  v3_process_context playing{};
  playing.state = V3_PROCESS_CTX_PLAYING;
  v3_process_context stopped{};
  ASSERT_EQ(Process(16, 2, nullptr, &playing), V3_OK);
  // With a null context the transport keeps its last state: running after playing, and stopped
  // after stopped.
  ASSERT_EQ(Process(16, 2, nullptr, nullptr), V3_OK);
  ASSERT_EQ(Process(16, 2, nullptr, &stopped), V3_OK);
  ASSERT_EQ(Process(16, 2, nullptr, nullptr), V3_OK);
  ASSERT_EQ(spy->blocks.size(), 4u);
  EXPECT_TRUE(spy->blocks[0].transportRunning);
  EXPECT_TRUE(spy->blocks[1].transportRunning);
  EXPECT_FALSE(spy->blocks[2].transportRunning);
  EXPECT_FALSE(spy->blocks[3].transportRunning);
}

TEST_F(Vst3Adapter, ConnectedInputsComeFromTheInputBus)
{
  ASSERT_NO_FATAL_FAILURE(Setup(1, V3_SAMPLE_32));
  ASSERT_EQ(Process(16, 1), V3_OK);
  EXPECT_EQ(outputs[0], std::vector<float>(16, 2.0f));
  ASSERT_EQ(Process(16, 0), V3_OK);
  ASSERT_EQ(spy->blocks.size(), 2u);
  EXPECT_EQ(spy->blocks[0].connectedInputs, 1);
  // With zero input channels the plug-in is still called, and it learns that no input is
  // connected.
  EXPECT_EQ(spy->blocks[1].connectedInputs, 0) << "the plug-in is still called without input";
}

TEST_F(Vst3Adapter, LongerCallsRunInSlicesOfTheSetUpBlockSize)
{
  ASSERT_NO_FATAL_FAILURE(Setup(2, V3_SAMPLE_32));
  ASSERT_EQ(Process(kMaxFrames * 2 + 10, 2), V3_OK);
  // 138 frames with a setup of 64 give three slices, the last one 10 frames long.
  ASSERT_EQ(spy->blocks.size(), 3u);
  EXPECT_EQ(spy->blocks[0].frames, kMaxFrames);
  EXPECT_EQ(spy->blocks[2].frames, 10);
  EXPECT_EQ(outputs[1], std::vector<float>(size_t(kMaxFrames * 2 + 10), 2.0f));
}

TEST_F(Vst3Adapter, HostBypassSkipsThePlugIn)
{
  ASSERT_NO_FATAL_FAILURE(Setup(2, V3_SAMPLE_32));
  render::ParameterChanges bypass;
  bypass.AddPoint(iplug::IPlugVST3::kBypassParamId, 0, 1.0);
  ASSERT_EQ(Process(16, 2, &bypass), V3_OK);
  EXPECT_TRUE(spy->blocks.empty());
  // With the host's bypass on at offset 0, the spy is never called and the output equals the input
  // of ones.
  EXPECT_EQ(outputs, inputs);
}

// The page shows what the controller stored: a value outside 0 to 1, or not
// a number, arrives constrained.
TEST_F(Vst3Adapter, ControllerValuesReachThePageAsStored)
{
  WebViewLog log;
  spy->OpenEditor(std::make_unique<RecordingWebView>(log));
  spy->OnNavigationCompleted(true);
  // Each pair is a value sent and the value expected back: NaN becomes 0, and values outside 0 to
  // 1 are clamped.
  const std::pair<double, double> cases[] = {{std::nan(""), 0.0}, {1.5, 1.0}, {-0.5, 0.0}, {0.75, 0.75}};
  for (const auto& [sent, stored] : cases)
  {
    SCOPED_TRACE(sent);
    log.calls.clear();
    ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, SpyPlugin::kGain, sent), V3_OK);
    EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_normalised(controller, SpyPlugin::kGain), stored);
    char call[64];
    std::snprintf(call, sizeof call, "SPVFD(%d, %f)", SpyPlugin::kGain, stored);
    // Each set sends exactly one call to the page, with the stored value.
    EXPECT_EQ(log.calls, std::vector<std::string>{call});
  }
}

TEST_F(Vst3Adapter, PlugInChangesOffTheAudioThreadGoToTheComponentHandler)
{
  ComponentHandler handler;
  ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.Interface()), V3_OK);
  std::thread uiThread([&] {
    // Begin, set and end come from a thread other than the audio thread, so they go to the
    // component handler.
    spy->BeginInformHostOfParamChange(SpyPlugin::kGain);
    spy->SetParameterFromPlugin(SpyPlugin::kGain, 0.25);
    spy->EndInformHostOfParamChange(SpyPlugin::kGain);
  });
  uiThread.join();

  ASSERT_EQ(handler.edits.size(), 3u);
  EXPECT_EQ(handler.edits[0].kind, ComponentHandler::Kind::Begin);
  EXPECT_EQ(handler.edits[1].kind, ComponentHandler::Kind::Perform);
  EXPECT_EQ(handler.edits[1].value, 0.25);
  EXPECT_EQ(handler.edits[2].kind, ComponentHandler::Kind::End);
  // The plug-in itself records the change with the UI source.
  EXPECT_EQ(spy->changes.back(), (Change{SpyPlugin::kGain, iplug::kUI, -1}));
  v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
  // Once the handler is unset, its count is back to 1, so the adapter has released its reference.
  EXPECT_EQ(handler.refCount, 1u);
}

TEST_F(Vst3Adapter, PlugInChangesInsideProcessingTravelWithTheCall)
{
  ComponentHandler handler;
  ASSERT_EQ(v3_cpp_obj(controller)->set_component_handler(controller, handler.Interface()), V3_OK);
  ASSERT_NO_FATAL_FAILURE(Setup(2, V3_SAMPLE_32));
  spy->setSwitchWhileProcessing = true;
  render::ParameterChanges reported;
  // Changes the plug-in makes during processing go back in the call's output parameter queue, not
  // to the handler.
  ASSERT_EQ(Process(16, 2, nullptr, nullptr, &reported), V3_OK);
  ASSERT_EQ(Process(16, 2), V3_OK) << "a host without output changes hears nothing";

  EXPECT_TRUE(handler.edits.empty());
  ASSERT_EQ(reported.queues.size(), 1u);
  EXPECT_EQ(reported.queues[0].id, v3_param_id(SpyPlugin::kSwitch));
  ASSERT_EQ(reported.queues[0].points.size(), 1u);
  EXPECT_EQ(reported.queues[0].points[0].second, 1.0);
  v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
}

// Only a stream that holds the whole bypass word after the block restores:
// the values, the host's bypass and the page. One that ends inside the word
// or right after the block changes none of them and runs no handler.
TEST_F(Vst3Adapter, RestoreNeedsTheWholeBypassWord)
{
  ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, SpyPlugin::kGain, 0.75), V3_OK);
  std::vector<uint8_t> saved = State();
  // The layout expected is two doubles followed by a 4-byte bypass word.
  ASSERT_EQ(saved.size(), 2 * sizeof(double) + 4);
  // Saved while the host's bypass was on.
  saved[2 * sizeof(double)] = 1;
  ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, SpyPlugin::kGain, 0.5), V3_OK);
  WebViewLog log;
  spy->OpenEditor(std::make_unique<RecordingWebView>(log));
  spy->OnNavigationCompleted(true);

  // The cut is how many bytes are removed from the end: from 4 (the stream ends right after the
  // block) down to 1 (three bytes of the word).
  for (const size_t cut : {4, 3, 2, 1})
  {
    SCOPED_TRACE(std::to_string(4 - cut) + " bytes of the bypass word");
    render::MemoryStream stream;
    stream.bytes.assign(saved.begin(), saved.end() - long(cut));
    log.calls.clear();
    spy->changes.clear();
    EXPECT_EQ(v3_cpp_obj(component)->set_state(component, stream.Interface()), V3_FALSE);
    // After a failed restore, the gain keeps the 0.0 that the test expects of it.
    EXPECT_EQ(spy->GetParam(SpyPlugin::kGain)->Value(), 0.0);
    EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_normalised(controller, kHostBypass), 0.0);
    EXPECT_TRUE(spy->changes.empty());
    EXPECT_TRUE(log.calls.empty());
  }

  render::MemoryStream whole;
  whole.bytes = saved;
  log.calls.clear();
  EXPECT_EQ(v3_cpp_obj(component)->set_state(component, whole.Interface()), V3_OK);
  EXPECT_EQ(spy->GetParam(SpyPlugin::kGain)->Value(), 5.0);
  EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_normalised(controller, kHostBypass), 1.0);
  // A complete restore sends one call to the page for each parameter.
  EXPECT_EQ(log.calls.size(), size_t(spy->NParams()));
}

// Some hosts' streams report failure on the short last read; for WaveLab
// (but not WaveLab Elements) those bytes are kept.
TEST_F(Vst3Adapter, KeepsBytesOfFailingReadsOnlyForWaveLab)
{
  ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, SpyPlugin::kGain, 0.75), V3_OK);
  const std::vector<uint8_t> saved = State();

  struct Case
  {
    const char* host;
    v3_result expected;
    double gain;
  };
  // Only the host name differs: the saved stream restores under "WaveLab Pro 11", and the same
  // stream fails under "WaveLab Elements 11".
  for (const Case& c : {Case{"WaveLab Pro 11", V3_OK, 5.0}, Case{"WaveLab Elements 11", V3_FALSE, 0.0}})
  {
    Release();
    // A new instance is made so that initialise reads this case's host name.
    Make(c.host);
    ShortReadFailingStream stream;
    stream.bytes = saved;
    EXPECT_EQ(v3_cpp_obj(component)->set_state(component, stream.Interface()), c.expected) << c.host;
    EXPECT_EQ(spy->GetParam(SpyPlugin::kGain)->Value(), c.gain) << c.host;
  }
}

TEST_F(Vst3Adapter, TrackNameComesFromTheChannelContext)
{
  v3_funknown** listener = nullptr;
  ASSERT_EQ(v3_cpp_obj_query_interface(controller, iplug::vst3::kInfoListenerIid, &listener), V3_OK);
  ChannelContext channel("Drums 1");
  // The listener pointer is read as the adapter's info listener table, so that its function can be
  // called directly.
  auto* functions = reinterpret_cast<iplug::vst3::InfoListenerTable*>(*listener);
  EXPECT_EQ(functions->listener.setChannelContextInfos(listener, channel.Interface()), V3_OK);
  EXPECT_EQ(spy->GetTrackName(), "Drums 1");
  v3_cpp_obj_unref(listener);
}

TEST_F(Vst3Adapter, IdleTimerRunsOnTheHostsRunLoopUntilTerminate)
{
  RunLoop runLoop;
  Release();
  Make("Test Host", &runLoop);
  // Initialise registers one timer with the host's run loop, at the IdleTimer interval.
  ASSERT_EQ(runLoop.timers.size(), 1u);
  EXPECT_EQ(runLoop.intervals[0], uint64_t(iplug::IdleTimer::kIntervalMs));
  runLoop.Fire();
  runLoop.Fire();
  // Each Fire of the run loop produces one idle tick.
  EXPECT_EQ(spy->idleTicks, 2);

  ASSERT_EQ(v3_cpp_obj_terminate(component), V3_OK);
  // Terminate unregisters the timer and brings the run loop's count back to 1.
  EXPECT_TRUE(runLoop.timers.empty());
  EXPECT_EQ(runLoop.refCount, 1u);
  // Initialising again registers the timer again.
  ASSERT_EQ(v3_cpp_obj_initialize(component, host->Interface()), V3_OK);
  EXPECT_EQ(runLoop.timers.size(), 1u);
  Release();
  EXPECT_TRUE(runLoop.timers.empty());
  // The run loop is a local, so the instance that TearDown releases is rebuilt without one.
  Make("Test Host");
}

} // namespace
} // namespace tavrel::test
