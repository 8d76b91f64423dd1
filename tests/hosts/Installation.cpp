/*
 * Runs the install script with only HOME overridden, and names the paths under that home where the
 * install is expected to put the modules.
 */
#include "Installation.h"

#include "Subprocess.h"

namespace fs = std::filesystem;

namespace hosttest {

int InstallForUser(const fs::path& home, const fs::path& log)
{
  return RunProgram({TAVREL_INSTALL_SCRIPT, TAVREL_BUILD_DIR}, {{"HOME", home.string()}}, log.string());
}

fs::path InstalledVst3Bundle(const fs::path& home) { return home / ".vst3" / "TavrelT510.vst3"; }

fs::path InstalledVst2Module(const fs::path& home) { return home / ".vst" / "TavrelT510" / "TavrelT510.so"; }

} // namespace hosttest
