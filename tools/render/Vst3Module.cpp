/*
 * Loads a VST3 bundle's Linux shared object, enters the module and keeps its factory. Unload
 * reverses those steps in order and clears each handle; both the constructor's failure path and
 * the destructor rely on it. AudioModuleClass scans the factory's classes for the first audio
 * module.
 */
#include "Vst3Module.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace render {
namespace {

using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();
using GetPluginFactoryFunction = v3_plugin_factory** (*)();

void* Symbol(void* library, const char* name)
{
  void* symbol = dlsym(library, name);
  if (!symbol)
    throw std::runtime_error(std::string("the module does not export ") + name);
  return symbol;
}

} // namespace

std::string BundleBinaryPath(const std::string& bundlePath)
{
  const std::filesystem::path bundle = std::filesystem::path(bundlePath).lexically_normal();
  const std::filesystem::path name = bundle.has_filename() ? bundle.filename() : bundle.parent_path().filename();
  // For "/x/Foo.vst3/", the normalised path ends in a separator and has no filename, so the
  // parent's name is used, giving "/x/Foo.vst3/Contents/x86_64-linux/Foo.so".
  return (bundle / "Contents" / "x86_64-linux" / name.stem()).string() + ".so";
}

Vst3Module::Vst3Module(const std::string& bundlePath)
{
  const std::string binary = BundleBinaryPath(bundlePath);
  // RTLD_NOW resolves every symbol at load time, so a missing one fails here. RTLD_LOCAL keeps the
  // plug-in's symbols out of the lookups of libraries loaded later.
  library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw std::runtime_error("cannot load " + binary + ": " + dlerror());

  try
  {
    auto moduleEntry = reinterpret_cast<ModuleEntryFunction>(Symbol(library, "ModuleEntry"));
    if (!moduleEntry(library))
      throw std::runtime_error("ModuleEntry failed");
    // Set only after ModuleEntry returns true, so ModuleExit is called only for a module that was
    // entered.
    entered = true;

    auto getPluginFactory = reinterpret_cast<GetPluginFactoryFunction>(Symbol(library, "GetPluginFactory"));
    factory = getPluginFactory();
    if (!factory)
      throw std::runtime_error("GetPluginFactory returned no factory");
  }
  catch (...)
  {
    Unload();
    throw;
  }
}

Vst3Module::~Vst3Module()
{
  Unload();
}

void Vst3Module::Unload()
{
  if (factory)
    v3_cpp_obj_unref(factory);
  factory = nullptr;
  if (entered)
  {
    // Looked up without Symbol, so a module lacking ModuleExit does not throw from the destructor.
    if (auto moduleExit = reinterpret_cast<ModuleExitFunction>(dlsym(library, "ModuleExit")))
      moduleExit();
    entered = false;
  }
  if (library)
    dlclose(library);
  library = nullptr;
}

v3_class_info Vst3Module::AudioModuleClass() const
{
  const int32_t count = v3_cpp_obj(factory)->num_classes(factory);
  for (int32_t i = 0; i < count; ++i)
  {
    v3_class_info info{};
    if (v3_cpp_obj(factory)->get_class_info(factory, i, &info) != V3_OK)
      throw std::runtime_error("the factory failed to describe class " + std::to_string(i));
    // strncmp is bounded by the category array, so the match works even if the field is not
    // zero-terminated.
    if (std::strncmp(info.category, "Audio Module Class", sizeof(info.category)) == 0)
      return info;
  }
  throw std::runtime_error("the factory has no \"Audio Module Class\"");
}

} // namespace render
