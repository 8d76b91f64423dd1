// The VST 2.4 module as a host drives it from two threads while its editor
// is open, through the module's own entries: the UI thread opens the
// editor and runs its idle calls while another thread restores states and
// automates, or while the audio thread automates between the blocks it
// processes and the UI thread sets parameters too. The editor's helper is a
// stand-in program that records every page call it reads. Its worth is in
// the build with ThreadSanitizer, which reports any memory that two threads
// touch without ordering; besides, the page must end with the values the
// plug-in holds.
#include "PrivateXServer.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kParams = 17;
constexpr int kProgramChunk = 1;
constexpr int kBlockSize = 512;
constexpr int kOpenings = 3;
// Idle calls per opening once its page has loaded: a few idle ticks' worth.
constexpr int kIdlesPerOpening = 300;
// Long enough for a loaded machine; nothing here measures speed.
constexpr auto kPatience = 120s;

// The built module in a fresh folder, with the recorder where the module
// looks for its web-view helper. The folder goes with the object.
class ModuleWithRecorder
{
public:
  ModuleWithRecorder()
    : mFolder(fs::temp_directory_path() / ("tavrel-editor-concurrency-" + std::to_string(getpid())))
  {
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    fs::copy_file(TAVREL_VST2_MODULE, mFolder / "TavrelT510.so");
    fs::copy_file(TAVREL_PAGE_CALL_RECORDER, mFolder / "TavrelT510-webview");
    mHandle = dlopen((mFolder / "TavrelT510.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~ModuleWithRecorder()
  {
    if (mHandle)
      dlclose(mHandle);
    fs::remove_all(mFolder);
  }

  vst2::Entry Entry() const { return mHandle ? reinterpret_cast<vst2::Entry>(dlsym(mHandle, "VSTPluginMain")) : nullptr; }
  fs::path Record() const { return mFolder / "TavrelT510-webview.calls"; }

private:
  fs::path mFolder;
  void* mHandle = nullptr;
};

// A mapped window of the host's on the private X server: the editor's parent.
class ParentWindow
{
public:
  ParentWindow()
    : mDisplay(XOpenDisplay(nullptr))
  {
    if (!mDisplay)
      return;
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
  }
  ~ParentWindow()
  {
    if (!mDisplay)
      return;
    XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);
  }

  void* Handle() const { return mDisplay ? reinterpret_cast<void*>(mWindow) : nullptr; }

private:
  Display* mDisplay;
  Window mWindow = 0;
};

// What the recorder has written so far, read as it grows: the last value
// the page was given for each parameter, whether the page-load sequence
// has reached the page, and how many meter calls came after the last value.
class RecordedCalls
{
public:
  explicit RecordedCalls(fs::path path) : mPath(std::move(path)) {}

  void Read()
  {
    std::ifstream file(mPath, std::ios::binary);
    if (!file)
      return;
    file.seekg(std::streamoff(mReadTo));
    std::string line;
    while (std::getline(file, line) && !file.eof())
    {
      mReadTo += line.size() + 1;
      Take(line);
    }
  }

  bool PageLoaded() const { return mPageLoaded; }
  const std::array<double, kParams>& LastValues() const { return mLastValues; }
  int MetersSinceLastValue() const { return mMetersSinceLastValue; }

private:
  void Take(const std::string& call)
  {
    int index = 0;
    double value = 0.0;
    if (std::sscanf(call.c_str(), "\"SPVFD(%d, %lf)\"", &index, &value) == 2 && index >= 0 && index < kParams)
    {
      mLastValues[size_t(index)] = value;
      mMetersSinceLastValue = 0;
    }
    else if (call.rfind("\"SCVFD(", 0) == 0)
      ++mMetersSinceLastValue;
    else if (call.rfind("\"SAMFD(200,", 0) == 0)
      mPageLoaded = true;
  }

  fs::path mPath;
  size_t mReadTo = 0;
  bool mPageLoaded = false;
  std::array<double, kParams> mLastValues{};
  int mMetersSinceLastValue = 0;
};

std::array<float, kParams> ValuesOf(vst2::Instance& plugin)
{
  std::array<float, kParams> values{};
  for (int i = 0; i < kParams; ++i)
    values[size_t(i)] = plugin.Get(i);
  return values;
}

// The state the plug-in writes with every parameter at `values(i)`.
template <typename Values>
std::vector<uint8_t> StateWith(vst2::Instance& plugin, Values values)
{
  for (int i = 0; i < kParams; ++i)
    plugin.Set(i, float(values(i)));
  return plugin.GetChunk(kProgramChunk);
}

// The host's idle calls, as often as a host makes them.
void Idle(vst2::Instance& plugin)
{
  plugin.Dispatch(vst2::kEditIdle);
  std::this_thread::sleep_for(1ms);
}

// Opens the editor in `parent` and runs idle calls until the page-load
// sequence has reached the page.
void OpenUntilThePageLoads(vst2::Instance& plugin, const ParentWindow& parent, RecordedCalls& record,
                           std::chrono::steady_clock::time_point deadline)
{
  ASSERT_EQ(plugin.Dispatch(vst2::kEditOpen, 0, 0, parent.Handle()), 1);
  while (!record.PageLoaded() && std::chrono::steady_clock::now() < deadline)
  {
    Idle(plugin);
    record.Read();
  }
  ASSERT_TRUE(record.PageLoaded());
}

// Runs idle calls until the page shows `expected` and two idle ticks'
// meters have followed the last value, so that no value comes after them.
void IdleUntilThePageShows(vst2::Instance& plugin, RecordedCalls& record, const std::array<float, kParams>& expected,
                           std::chrono::steady_clock::time_point deadline)
{
  const auto settled = [&] {
    for (int i = 0; i < kParams; ++i)
      if (std::fabs(record.LastValues()[size_t(i)] - expected[size_t(i)]) > 1e-6)
        return false;
    return record.MetersSinceLastValue() >= 6;
  };
  record.Read();
  while (!settled() && std::chrono::steady_clock::now() < deadline)
  {
    Idle(plugin);
    record.Read();
  }
  for (int i = 0; i < kParams; ++i)
    EXPECT_NEAR(record.LastValues()[size_t(i)], expected[size_t(i)], 1e-6) << "parameter " << i;
  EXPECT_GE(record.MetersSinceLastValue(), 6);
}

// A window of the host's on an X server of the test's own, and an instance
// of the module whose helper is the recorder, set up for processing.
class EditorConcurrency : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(parent.Handle());
    ASSERT_TRUE(module.Entry());
    instance = std::make_unique<vst2::Instance>(module.Entry());
    instance->Prepare(48000.0, kBlockSize);
  }

  PrivateXServer server;
  ParentWindow parent;
  ModuleWithRecorder module;
  std::unique_ptr<vst2::Instance> instance;
};

TEST_F(EditorConcurrency, StatesRestoredOnAWorkerWhileTheEditorIdlesReachThePageInOrder)
{
  vst2::Instance& plugin = *instance;

  // Two states that alternate and a last one, each a third of the way
  // further along every parameter's range than the one before.
  const std::vector<uint8_t> states[] = {
    StateWith(plugin, [](int i) { return std::fmod(0.1 + 0.07 * i, 1.0); }),
    StateWith(plugin, [](int i) { return std::fmod(0.43 + 0.07 * i, 1.0); }),
  };
  const std::vector<uint8_t> lastState = StateWith(plugin, [](int i) { return std::fmod(0.76 + 0.07 * i, 1.0); });
  const std::array<float, kParams> lastStateValues = ValuesOf(plugin);

  std::atomic<bool> uiDone{false};
  std::thread worker([&] {
    for (int round = 0; !uiDone; ++round)
    {
      EXPECT_EQ(plugin.SetChunk(kProgramChunk, states[round % 2]), 1);
      for (int i = 0; i < kParams; ++i)
        plugin.Set(i, float((round + i) % 10) / 9.0f);
    }
    EXPECT_EQ(plugin.SetChunk(kProgramChunk, lastState), 1);
  });

  RecordedCalls record(module.Record());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  const auto openIdleAndClose = [&] {
    for (int opening = 0; opening < kOpenings; ++opening)
    {
      if (opening > 0)
        plugin.Dispatch(vst2::kEditClose);
      fs::remove(module.Record());
      record = RecordedCalls(module.Record());
      SCOPED_TRACE("opening " + std::to_string(opening));
      OpenUntilThePageLoads(plugin, parent, record, deadline);
      if (HasFatalFailure())
        return;
      for (int i = 0; i < kIdlesPerOpening; ++i)
        Idle(plugin);
    }
  };
  openIdleAndClose();
  uiDone = true;
  worker.join();
  ASSERT_FALSE(HasFatalFailure());
  for (int i = 0; i < kParams; ++i)
    ASSERT_NEAR(plugin.Get(i), lastStateValues[size_t(i)], 1e-6) << "parameter " << i;

  IdleUntilThePageShows(plugin, record, lastStateValues, deadline);
  plugin.Dispatch(vst2::kEditClose);
}

// The value a host's thread gives parameter `idx` in its round `round`.
// "link I/O" and "make-up gain" stay off: with them on, a value set on the
// UI thread makes the plug-in set others and tell the host so there, and
// this test's host records what it is told for one thread only.
float HostValue(int idx, int round)
{
  constexpr int kLinkIO = 10;
  constexpr int kMakeupGain = 11;
  if (idx == kLinkIO || idx == kMakeupGain)
    return 0.0f;
  return float((round + idx) % 10) / 9.0f;
}

TEST_F(EditorConcurrency, ValuesSetOnTheAudioAndTheUiThreadAtOnceEndOnThePage)
{
  // Each thread's rounds of setting every parameter; the UI thread runs an
  // idle call after each of its own.
  constexpr int kAudioRounds = 100;
  constexpr int kUiRounds = 200;

  vst2::Instance& plugin = *instance;
  RecordedCalls record(module.Record());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  OpenUntilThePageLoads(plugin, parent, record, deadline);
  if (HasFatalFailure())
    return;

  std::latch started(2);
  std::atomic<int> audioRounds{0};
  std::atomic<bool> uiDone{false};
  std::thread audio([&] {
    vst2::Buffers<double> in = vst2::Sine<double>(2, kBlockSize, 0.5);
    vst2::Buffers<double> out(2, kBlockSize);
    started.arrive_and_wait();
    for (int round = 0; !uiDone; ++round)
    {
      for (int i = 0; i < kParams; ++i)
        plugin.Set(i, HostValue(i, round));
      vst2::Process(plugin, in, out);
      audioRounds.fetch_add(1);
    }
  });
  started.arrive_and_wait();
  for (int round = 0; (round < kUiRounds || audioRounds < kAudioRounds) && std::chrono::steady_clock::now() < deadline;
       ++round)
  {
    for (int i = 0; i < kParams; ++i)
      plugin.Set(i, HostValue(i, round + 5));
    Idle(plugin);
  }
  uiDone = true;
  audio.join();
  ASSERT_GE(audioRounds, kAudioRounds) << "the audio thread's rounds while the UI thread set values";

  IdleUntilThePageShows(plugin, record, ValuesOf(plugin), deadline);
  plugin.Dispatch(vst2::kEditClose);
}

} // namespace
} // namespace tavrel::test
