#pragma once
#include <filesystem>

namespace hosttest {

// Runs scripts/install as a user whose home is `home` would, on the modules
// of this build; what it prints is appended to `log`. Returns its exit
// status.
int InstallForUser(const std::filesystem::path& home, const std::filesystem::path& log);

// Where that install puts the VST3 bundle and the VST 2.4 module: folders
// the hosts search by themselves.
std::filesystem::path InstalledVst3Bundle(const std::filesystem::path& home);
std::filesystem::path InstalledVst2Module(const std::filesystem::path& home);

} // namespace hosttest
