#pragma once
#include <map>
#include <string>
#include <vector>

namespace hosttest {

// Runs a program (no shell) with the current environment plus `environment`,
// its standard output and error appended to `logPath`; returns its exit
// status, or -1 when it did not exit normally.
int RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& logPath);

} // namespace hosttest
