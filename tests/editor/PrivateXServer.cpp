#include "PrivateXServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrel::test {

namespace {

std::vector<pid_t> gServers;

} // namespace

// Xvfb writes the display number it picked to the descriptor it is given.
PrivateXServer::PrivateXServer(bool becomeDisplay)
{
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipe for Xvfb");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, numberPipe[1], 3);
  // Neither output is this program's: a server outliving a test program that
  // crashed would hold the test runner's pipe open, and the runner would wait
  // on it until its timeout.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                  const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1920x1080x24"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-noreset"), nullptr};
  const int result = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(numberPipe[1]);
  std::string number;
  char c;
  while (result == 0 && read(numberPipe[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(numberPipe[0]);
  if (result != 0 || number.empty())
    throw std::runtime_error("Xvfb did not start");
  mDisplay = ":" + number;
  gServers.push_back(mPid);
  if (becomeDisplay)
    setenv("DISPLAY", mDisplay.c_str(), 1);
}

// A server stopped by a test is woken to end. The server looks for a request
// to end just before it sleeps, so one that arrives in between is seen only
// when it next wakes, up to its screen saver's ten minutes later: the request
// is repeated until the server has ended.
PrivateXServer::~PrivateXServer()
{
  for (;;)
  {
    kill(mPid, SIGTERM);
    kill(mPid, SIGCONT);
    const pid_t ended = waitpid(mPid, nullptr, WNOHANG);
    if (ended == mPid || (ended < 0 && errno != EINTR))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::erase(gServers, mPid);
}

bool IsPrivateXServer(pid_t pid) { return std::find(gServers.begin(), gServers.end(), pid) != gServers.end(); }

} // namespace tavrel::test
