#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace hosttest {

// Starts a program (no shell) with the current environment plus
// `environment`, its standard input empty and its standard output and error
// appended to `logPath`; returns its process id at once.
pid_t StartProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                   const std::string& logPath);

// Runs a program as StartProgram does and waits for it; returns its exit
// status, or -1 when it did not exit normally.
int RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& logPath);

} // namespace hosttest
