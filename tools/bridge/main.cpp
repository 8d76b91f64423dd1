// Shows the real plug-in's editor to a browser driver: creates an instance,
// sets it up the way a host does, opens the editor in a web view that writes
// every operation to standard output, and takes the driver's lines (page
// messages, navigation results, signal and state requests) from standard
// input. The instance's idle timer ticks every 50 ms; while a signal plays,
// the audio of each interval is processed just before its tick.
#include "BridgeCommands.h"
#include "LineWebView.h"
#include "SignalSource.h"
#include "core/TavrelT510.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace tavrel;

namespace {

struct Options
{
  double sampleRate = 44100.0;
  int blockSize = 512;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
  for (int i = 1; i + 1 < argc; i += 2)
  {
    if (std::strcmp(argv[i], "--sample-rate") == 0)
      options.sampleRate = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--block-size") == 0)
      options.blockSize = std::atoi(argv[i + 1]);
    else
      return false;
  }
  return argc % 2 == 1 && options.sampleRate > 0.0 && options.blockSize > 0;
}

// Set up as a VST 2.4 host does when it opens the plug-in and starts it.
void SetUp(TavrelT510& plugin, const Options& options)
{
  plugin.OnParamReset(iplug::kReset);
  plugin.SetSampleRate(options.sampleRate);
  plugin.SetBlockSize(options.blockSize);
  plugin.SetChannelConnections(2, 2);
  plugin.HandleReset();
}

} // namespace

int main(int argc, char** argv)
{
  Options options;
  if (!ParseOptions(argc, argv, options))
  {
    std::fprintf(stderr, "usage: %s [--sample-rate HZ] [--block-size FRAMES]\n", argv[0]);
    return 2;
  }

  std::unique_ptr<TavrelT510> plugin(CreatePluginInstance(iplug::InstanceInfo{}));
  SetUp(*plugin, options);
  bridge::SignalSource signal(options.sampleRate, options.blockSize);
  plugin->OpenEditor(std::make_unique<bridge::LineWebView>(stdout));

  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(iplug::IdleTimer::kIntervalMs);
  auto nextTick = Clock::now() + kTick;
  std::string pending;
  for (;;)
  {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, wait.count() > 0 ? int(wait.count()) : 0) > 0)
    {
      char buffer[65536];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0)
        break;
      pending.append(buffer, size_t(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        bridge::RunCommand(pending.substr(0, end), *plugin, signal, stdout);
    }
    if (Clock::now() >= nextTick)
    {
      signal.Run(*plugin, std::chrono::duration<double>(kTick).count());
      plugin->GetIdleTimer().Tick();
      nextTick += kTick;
    }
  }

  plugin->CloseEditor();
  return 0;
}
