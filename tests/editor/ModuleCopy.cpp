/*
 * Copies the built module's shared object into a fresh temporary folder, as a VST3 bundle tree or
 * a bare VST2 file, and optionally writes a test script beside it under the helper's name.
 * BuiltHelperPath names that same spot beside the built module. The destructor deletes the folder.
 */
#include "ModuleCopy.h"

#include "EditorHosts.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace tavrel::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVst3Binary = "Contents/x86_64-linux";
constexpr const char* kHelperName = "TavrelT510-webview";

// Makes folder names unique within a process: the second copy made by process 42 goes in
// tavrel-module-42-1.
std::atomic<int> gCopies{0};

} // namespace

ModuleCopy::ModuleCopy(const std::string& format, const std::string& standIn)
  : mFolder(fs::temp_directory_path() / ("tavrel-module-" + std::to_string(getpid()) + "-" + std::to_string(gCopies++)))
{
  // Clears a folder left by an earlier process that had the same pid.
  fs::remove_all(mFolder);
  fs::path binaryFolder = mFolder;
  if (format == "vst3")
  {
    binaryFolder = mFolder / "TavrelT510.vst3" / kVst3Binary;
    fs::create_directories(binaryFolder);
    fs::copy_file(BuiltModulePath(format) + "/" + kVst3Binary + "/TavrelT510.so", binaryFolder / "TavrelT510.so");
    mPath = (mFolder / "TavrelT510.vst3").string();
  }
  else
  {
    fs::create_directories(mFolder);
    fs::copy_file(BuiltModulePath(format), mFolder / "TavrelT510.so");
    mPath = (mFolder / "TavrelT510.so").string();
  }
  if (standIn.empty())
    return;
  const fs::path program = binaryFolder / kHelperName;
  std::ofstream(program) << standIn;
  // owner_all sets the execute bit, so the script can be run as the helper.
  fs::permissions(program, fs::perms::owner_all);
}

ModuleCopy::~ModuleCopy() { fs::remove_all(mFolder); }

std::string BuiltHelperPath(const std::string& format)
{
  // For VST3 it takes the binary inside the bundle, so parent_path gives the binary folder rather
  // than the bundle's parent.
  const fs::path module = format == "vst3" ? fs::path(BuiltModulePath(format)) / kVst3Binary / "TavrelT510.so"
                                           : fs::path(BuiltModulePath(format));
  return (module.parent_path() / kHelperName).string();
}

} // namespace tavrel::test
