// Hosts unload the module once its last instance is closed and load it again
// later; Ardour does so at every session close, in this order: processing
// stops, each instance is switched off and closed, then the module goes. The
// module must leave nothing behind that keeps it loaded or runs after it is
// gone, and a module loaded again must create and process as the first time.
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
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

} // namespace
} // namespace tavrel::test::vst2
