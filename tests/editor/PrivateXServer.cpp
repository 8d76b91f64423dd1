#include "PrivateXServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrel::test {

namespace {

std::vector<pid_t> gServers;

// Far above the numbers that servers picking their own take, from 0 up.
constexpr int kFirstHeldNumber = 300;
constexpr int kLastHeldNumber = 1300;

} // namespace

const std::vector<std::string> PrivateXServer::kLocalOnly{"-nolisten", "tcp"};

// Xvfb writes the display number it picked to the descriptor it is given.
PrivateXServer::PrivateXServer(bool becomeDisplay, const std::vector<std::string>& options)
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
  std::vector<std::string> arguments{"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-noreset"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int result = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(numberPipe[1]);
  char c;
  while (result == 0 && read(numberPipe[0], &c, 1) == 1 && c != '\n')
    mNumber += c;
  close(numberPipe[0]);
  if (result != 0 || mNumber.empty())
    throw std::runtime_error("Xvfb did not start");
  mDisplay = ":" + mNumber;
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

sockaddr_un XServerAbstractAddress(const std::string& number, socklen_t& length)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + number;
  std::memcpy(address.sun_path + 1, path.data(), path.size());
  length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  return address;
}

HeldDisplayNumber::HeldDisplayNumber() : mSocket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
  for (int number = kFirstHeldNumber; mSocket >= 0 && number <= kLastHeldNumber && mNumber.empty(); ++number)
  {
    socklen_t length = 0;
    const sockaddr_un address = XServerAbstractAddress(std::to_string(number), length);
    if (bind(mSocket, reinterpret_cast<const sockaddr*>(&address), length) == 0)
      mNumber = std::to_string(number);
  }
  if (mNumber.empty())
  {
    if (mSocket >= 0)
      close(mSocket);
    throw std::runtime_error("no display number is free");
  }
}

HeldDisplayNumber::~HeldDisplayNumber() { close(mSocket); }

bool XServerLetsIn(const std::string& display)
{
  Display* connection = XOpenDisplay(display.c_str());
  if (connection)
    XCloseDisplay(connection);
  return connection != nullptr;
}

bool IsPrivateXServer(pid_t pid) { return std::find(gServers.begin(), gServers.end(), pid) != gServers.end(); }

} // namespace tavrel::test
