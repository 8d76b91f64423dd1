#pragma once
#include <filesystem>
#include <string>

namespace tavrel::test {

// A copy of the built module of a format ("vst3" or "vst2") in a fresh
// folder, without the web-view helper it is built with: in its place, where
// the module looks for it, a stand-in program of the test's, or nothing.
// The folder goes with the object.
class ModuleCopy
{
public:
  // `standIn` is the text of an executable script; empty for none.
  ModuleCopy(const std::string& format, const std::string& standIn);
  ~ModuleCopy();
  ModuleCopy(const ModuleCopy&) = delete;
  ModuleCopy& operator=(const ModuleCopy&) = delete;

  // As MakeEditorHost takes it.
  const std::string& Path() const { return mPath; }

private:
  std::filesystem::path mFolder;
  std::string mPath;
};

// The web-view helper built beside the module of a format.
std::string BuiltHelperPath(const std::string& format);

} // namespace tavrel::test
