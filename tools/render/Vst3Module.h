#pragma once
#include <travesty/factory.h>

#include <string>

namespace render {

// A VST3 bundle loaded the way a Linux host loads it: the shared object
// under Contents/x86_64-linux, its ModuleEntry, then its factory. The
// destructor releases the factory, calls ModuleExit and unloads the object.
class Vst3Module
{
public:
  explicit Vst3Module(const std::string& bundlePath);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  v3_plugin_factory** Factory() const { return factory; }

  // The first class whose category is "Audio Module Class".
  v3_class_info AudioModuleClass() const;

private:
  void Unload();

  void* library = nullptr;
  bool entered = false;
  v3_plugin_factory** factory = nullptr;
};

// The shared object inside a bundle: Contents/x86_64-linux/<bundle name>.so.
std::string BundleBinaryPath(const std::string& bundlePath);

} // namespace render
