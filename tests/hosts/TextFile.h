#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hosttest {

// A whole file's text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace hosttest
