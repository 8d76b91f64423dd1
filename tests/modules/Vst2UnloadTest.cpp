// Hosts unload the module once its last instance is closed and load it again
// later; Ardour does so at every session close, in this order: processing
// stops, each instance is switched off and closed, then the module goes. The
// module must leave nothing behind that keeps it loaded or runs after it is
// gone, not even the editor's helper still ending, and a module loaded again
// must create and process as the first time.
#include "ChildProcess.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace tavrel::test::vst2 {
namespace {

constexpr int kBlock = 1024;

// A copy of the built module in a folder of its own, so that it is a module
// of its own to the loader, apart from the one the other tests keep loaded.
class ModuleCopy
{
public:
  ModuleCopy()
    : folder(fs::temp_directory_path() / ("tavrel-vst2-unload-" + std::to_string(getpid()))),
      path(folder / "TavrelT510.so")
  {
    fs::create_directories(folder);
    fs::copy_file(TAVREL_VST2_MODULE, path, fs::copy_options::overwrite_existing);
  }
  ~ModuleCopy() { fs::remove_all(folder); }

  bool Loaded() const
  {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
      dlclose(handle);
    return handle != nullptr;
  }

  const fs::path folder;
  const fs::path path;
};

// Two instances process on an audio thread of their own, which also switches
// them off and on as Ardour does around an export; then the host's thread
// switches them off and closes them. Returns the last block's peak output.
double RunTwoInstancesAndCloseThem(Entry entry)
{
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < 2; ++i)
  {
    instances.push_back(std::make_unique<Instance>(entry));
    instances.back()->Prepare(44100, kBlock);
    instances.back()->Set(0, 0.5f);
  }

  double peak = 0;
  std::thread audio([&] {
    Buffers<float> in = Sine<float>(2, kBlock, 0.8);
    Buffers<float> out(2, kBlock);
    for (int block = 0; block < 100; ++block)
    {
      for (auto& instance : instances)
        Process(*instance, in, out);
      if (block == 90)
        for (auto& instance : instances)
        {
          instance->Dispatch(kMainsChanged, 0, 0);
          instance->Dispatch(kMainsChanged, 0, 1);
        }
    }
    for (float sample : out.samples.front())
      peak = std::max(peak, std::abs(double(sample)));
  });
  audio.join();

  for (auto& instance : instances)
  {
    instance->Dispatch(kMainsChanged, 0, 0);
    instance->Close();
  }
  return peak;
}

TEST(Vst2Unload, ClosedInstancesLetTheModuleUnloadAndALoadAgainWorksAsTheFirst)
{
  const ModuleCopy module;
  for (int load = 1; load <= 3; ++load)
  {
    SCOPED_TRACE("load " + std::to_string(load));
    void* handle = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);

    const double peak = RunTwoInstancesAndCloseThem(entry);
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(peak, 0.1);

    ASSERT_EQ(dlclose(handle), 0) << dlerror();
    EXPECT_FALSE(module.Loaded());
  }
}

// The helper that the module starts beside it, here one that ignores the
// end of its input and SIGTERM and gives its number in a file beside it.
void PlaceHelperThatIgnoresTheEnd(const fs::path& folder)
{
  const fs::path helper = folder / "TavrelT510-webview";
  std::ofstream(helper) << "#!/bin/sh\ntrap '' TERM\necho $$ > \"$0.pid\"\nexec sleep 600\n";
  fs::permissions(helper, fs::perms::owner_all);
}

// The module is unloaded at once after its instance closed, while the helper
// of the editor it had open is still ending: once it is unloaded the helper
// has ended and is reaped, and no thread is left that could run the module's
// code. In a process of its own, with one thread, whose only children are
// the helpers, and with no X server, so the helper is given the host's
// window.
TEST(Vst2Unload, ModuleUnloadedWhileAnEditorsHelperIsEndingLeavesNothing)
{
  const ModuleCopy module;
  PlaceHelperThatIgnoresTheEnd(module.folder);
  const fs::path pidFile = module.folder / "TavrelT510-webview.pid";
  const std::string failure = RunInChildProcess([&]() -> std::string {
    unsetenv("DISPLAY");
    void* handle = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      return dlerror();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
    pid_t helper = 0;
    {
      Instance instance(entry);
      int hostWindow = 0;
      if (instance.Dispatch(kEditOpen, 0, 0, &hostWindow) != 1)
        return "the editor did not open";
      const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!(std::ifstream(pidFile) >> helper) && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (helper <= 0)
        return "the helper never started";
      instance.Dispatch(kEditClose);
    }
    if (dlclose(handle) != 0)
      return dlerror();
    if (module.Loaded())
      return "the module stayed loaded";
    siginfo_t left{};
    if (waitid(P_ALL, 0, &left, WEXITED | WNOHANG | WNOWAIT) == 0)
      return "the helper " + std::to_string(helper) + " is left";
    const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
    if (threads != 1)
      return std::to_string(threads - 1) + " threads outlived the module";
    return "";
  });
  EXPECT_EQ(failure, "");
}

} // namespace
} // namespace tavrel::test::vst2
