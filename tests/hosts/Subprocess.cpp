/*
 * Starts programs with fork and execve, passing the parent's environment plus overrides, standard
 * input from /dev/null and standard output and error appended to a log; RunProgram adds a blocking
 * wait and turns the status into an exit code.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace hosttest {

pid_t StartProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                   const std::string& logPath)
{
  std::map<std::string, std::string> merged;
  // Entries without '=' are dropped, and overrides replace inherited values of the same name.
  for (char** entry = environ; *entry; ++entry)
  {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos)
      merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment)
    merged[name] = value;

  std::vector<std::string> envStrings;
  for (const auto& [name, value] : merged)
    envStrings.push_back(name + "=" + value);
  // These pointers point into envStrings and args, which stay alive in this frame through fork and
  // execve.
  std::vector<char*> envPointers;
  for (auto& text : envStrings)
    envPointers.push_back(text.data());
  envPointers.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argPointers;
  for (auto& text : args)
    argPointers.push_back(text.data());
  argPointers.push_back(nullptr);

  // The log is opened before fork so that a failure throws in the parent; the parent closes its
  // copy whether or not fork succeeded.
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (log < 0)
    throw std::runtime_error("cannot open " + logPath);
  const pid_t pid = fork();
  if (pid == 0)
  {
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    // The path is argv[0] as given, with no PATH search; exit status 127 reports that it could not
    // be run.
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  close(log);
  if (pid < 0)
    throw std::runtime_error("cannot start " + argv.front());
  return pid;
}

int RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& logPath)
{
  const pid_t pid = StartProgram(argv, environment, logPath);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace hosttest
