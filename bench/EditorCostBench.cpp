// What the open editor costs while nothing happens: the editor opened in our
// X11 host on a private X server, the instance idle after a reset (silence,
// no transport), a non-default threshold set before opening. Each run opens
// the editor and reports
// - how long the opening call held the host's UI thread, and how much of
//   that it slept, for the module's first opening (which connects to the X
//   server) apart from the later ones;
// - the time from opening to the first frame that shows the page as it
//   stands at rest with the plug-in's values, and when any of the page
//   showed before that;
// - the processor time of the web-view helper and of the web engine's
//   processes over the measuring time, as a percent of one core, with the
//   page shown, and with the host's top-level window unmapped;
// - their wake-ups per second (context switches of all their threads).
// The page at rest is what a first opening shows once it has settled.
//
// Then, over many cycles, each with the page shown before the call, it
// reports how long closing the editor held the host's UI thread, and for
// VST3 also attaching a second view of the instance (the older view's page
// closes, the newer one opens its own) and removing that newer view (the
// older view opens its page again): median, 95th percentile and maximum.
//
// Usage: tavrel_editor_bench [--runs N] [--seconds S] [--cycles C] [--module PATH] [vst3|vst2]...
// --runs 0 or --cycles 0 leaves out the first part or the second. --module
// opens a module other than the one built with the benchmark (a bundle
// folder for VST3, a shared object for VST 2.4), such as a copy of an
// earlier build.
#include "EditorHosts.h"
#include "HeldTime.h"
#include "PageLandmarks.h"
#include "PrivateXServer.h"
#include "ProcessChecks.h"
#include "Vst3EditorFrame.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include "core/Parameters.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using editorhost::HeldTime;
using editorhost::Screenshot;
using editorhost::X11Window;
using tavrel::test::EditorHost;

constexpr double kThresholdBeforeOpening = 0.25;
constexpr auto kSettle = 3s;
// Long enough for a loaded machine, where a page has been seen to take more
// than half a minute to show.
constexpr auto kPatience = 120s;

struct ProcessSample
{
  std::string name;
  long long ticks = 0;
  // Context switches per thread: a thread that ends takes its count along.
  std::map<std::string, long long> switches;
};

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes below this one but for its X server: the helper and what
// the web engine started.
void AddDescendants(pid_t parent, std::vector<pid_t>& found)
{
  for (const pid_t child : tavrel::test::ChildProcesses(parent))
  {
    found.push_back(child);
    AddDescendants(child, found);
  }
}

std::vector<pid_t> EditorProcesses()
{
  std::vector<pid_t> found;
  AddDescendants(getpid(), found);
  return found;
}

ProcessSample Sample(pid_t pid)
{
  ProcessSample sample;
  const std::string dir = "/proc/" + std::to_string(pid);
  sample.name = ReadFile(dir + "/comm");
  sample.name.erase(sample.name.find_last_not_of('\n') + 1);
  const std::string stat = ReadFile(dir + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return sample;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // utime and stime are fields 14 and 15; the text starts at field 3.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14)
      sample.ticks += std::stoll(field);
  if (DIR* tasks = opendir((dir + "/task").c_str()))
  {
    while (const dirent* entry = readdir(tasks))
    {
      if (entry->d_name[0] == '.')
        continue;
      std::istringstream status(ReadFile(dir + "/task/" + entry->d_name + "/status"));
      for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
          sample.switches[entry->d_name] += std::stoll(line.substr(line.find(':') + 1));
    }
    closedir(tasks);
  }
  return sample;
}

std::map<pid_t, ProcessSample> SampleAll()
{
  std::map<pid_t, ProcessSample> samples;
  for (const pid_t pid : EditorProcesses())
    samples[pid] = Sample(pid);
  return samples;
}

// Percent of one core and wake-ups per second, per process name.
struct Cost
{
  std::map<std::string, double> percent;
  std::map<std::string, double> wakeups;
  double Total() const
  {
    double total = 0;
    for (const auto& [name, value] : percent)
      total += value;
    return total;
  }
  double TotalWakeups() const
  {
    double total = 0;
    for (const auto& [name, value] : wakeups)
      total += value;
    return total;
  }
};

Cost Measure(EditorHost& host, std::chrono::seconds time)
{
  const auto before = SampleAll();
  const auto start = Clock::now();
  host.runLoop.RunFor(time);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto after = SampleAll();
  const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
  Cost cost;
  for (const auto& [pid, sample] : after)
  {
    const auto earlier = before.find(pid);
    const long long ticks = sample.ticks - (earlier == before.end() ? 0 : earlier->second.ticks);
    long long switches = 0;
    for (const auto& [thread, count] : sample.switches)
    {
      const bool counted = earlier != before.end() && earlier->second.switches.count(thread);
      switches += count - (counted ? earlier->second.switches.at(thread) : 0);
    }
    cost.percent[sample.name] += 100.0 * double(ticks) / ticksPerSecond / seconds;
    cost.wakeups[sample.name] += double(switches) / seconds;
  }
  return cost;
}

std::string Describe(const Cost& cost)
{
  char text[512];
  std::string parts;
  for (const auto& [name, percent] : cost.percent)
  {
    std::snprintf(text, sizeof text, "%s %.1f %% (%.0f/s), ", name.c_str(), percent, cost.wakeups.at(name));
    parts += text;
  }
  std::snprintf(text, sizeof text, "together %.1f %% of a core, %.0f wake-ups/s", cost.Total(),
                cost.TotalWakeups());
  return parts + text;
}

struct Opening
{
  HeldTime::Spent call{};
  double anyOfThePageMs = -1;
  double withValuesMs = -1;
};

// Opens the editor and watches every frame until the page at rest shows.
Opening OpenAndWatch(EditorHost& host, const Screenshot& atRest)
{
  Opening opening;
  const auto opened = Clock::now();
  const HeldTime held;
  host.Open();
  opening.call = held.Now();
  const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - opened).count(); };
  host.runLoop.RunUntil(
    [&] {
      const Screenshot shot = host.window.Capture();
      if (opening.anyOfThePageMs < 0 && tavrel::test::ShowsAnyOfThePageAt(shot, 0, 0))
        opening.anyOfThePageMs = since();
      if (shot.pixels == atRest.pixels)
      {
        opening.withValuesMs = since();
        return true;
      }
      return false;
    },
    kPatience);
  return opening;
}

double Ms(Clock::duration time) { return std::chrono::duration<double, std::milli>(time).count(); }

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void RunFormat(const std::string& format, const std::string& module, int runs, std::chrono::seconds time)
{
  std::unique_ptr<EditorHost> host = tavrel::test::MakeEditorHost(format, module);
  host->Automate(tavrel::kParamThreshold, kThresholdBeforeOpening);

  const editorhost::HeldTime firstHeld;
  host->Open();
  const editorhost::HeldTime::Spent first = firstHeld.Now();
  std::printf("%s first opening: the opening call held the UI thread %.1f ms, of which it slept %.1f ms\n",
              format.c_str(), Ms(first.held), Ms(first.waited));
  if (!host->runLoop.RunUntil([&] { return tavrel::test::ShowsPageAt(host->window.Capture(), 0, 0); }, kPatience))
  {
    std::printf("%s: the page never showed\n", format.c_str());
    return;
  }
  host->runLoop.RunFor(kSettle);
  const Screenshot atRest = host->window.Capture();
  host->Close();

  std::vector<double> openingHeld, firstFrame, visible, hidden, visibleWakeups, hiddenWakeups;
  for (int run = 1; run <= runs; ++run)
  {
    const Opening opening = OpenAndWatch(*host, atRest);
    host->runLoop.RunFor(kSettle);
    const Cost shown = Measure(*host, time);
    host->window.SetTopLevelShown(false);
    host->runLoop.RunFor(1s);
    const Cost unmapped = Measure(*host, time);
    host->window.SetTopLevelShown(true);
    host->runLoop.RunFor(1s);
    host->Close();

    std::printf("%s run %d: the opening call held the UI thread %.1f ms, of which it slept %.1f ms\n", format.c_str(),
                run, Ms(opening.call.held), Ms(opening.call.waited));
    std::printf("%s run %d: opening to the page at rest with its values: %.0f ms (any of the page from %.0f ms)\n",
                format.c_str(), run, opening.withValuesMs, opening.anyOfThePageMs);
    std::printf("%s run %d: shown:  %s\n", format.c_str(), run, Describe(shown).c_str());
    std::printf("%s run %d: hidden: %s\n", format.c_str(), run, Describe(unmapped).c_str());
    std::fflush(stdout);
    openingHeld.push_back(Ms(opening.call.held));
    firstFrame.push_back(opening.withValuesMs);
    visible.push_back(shown.Total());
    hidden.push_back(unmapped.Total());
    visibleWakeups.push_back(shown.TotalWakeups());
    hiddenWakeups.push_back(unmapped.TotalWakeups());
  }
  std::printf("%s median of %d later openings: opening held %.1f ms; first frame with values %.0f ms; "
              "shown %.1f %% (%.0f wake-ups/s); hidden %.1f %% (%.0f wake-ups/s)\n",
              format.c_str(), runs, Median(openingHeld), Median(firstFrame), Median(visible), Median(visibleWakeups),
              Median(hidden), Median(hiddenWakeups));
  std::fflush(stdout);
}

// The spread of what a call cost the UI thread over the cycles.
void ReportCalls(const std::string& format, const char* call, const std::vector<HeldTime::Spent>& spent)
{
  std::vector<double> held, slept;
  for (const HeldTime::Spent& one : spent)
  {
    held.push_back(Ms(one.held));
    slept.push_back(Ms(one.waited));
  }
  std::sort(held.begin(), held.end());
  std::sort(slept.begin(), slept.end());
  const auto p95 = [](const std::vector<double>& sorted) {
    return sorted[size_t(std::ceil(0.95 * double(sorted.size()))) - 1];
  };
  std::printf("%s %s over %zu cycles: held the UI thread %.1f ms median, %.1f ms p95, %.1f ms max; "
              "slept %.1f ms median, %.1f ms p95, %.1f ms max\n",
              format.c_str(), call, spent.size(), Median(held), p95(held), held.back(), Median(slept), p95(slept),
              slept.back());
  std::fflush(stdout);
}

bool RunUntilShown(editorhost::HostRunLoop& runLoop, X11Window& window)
{
  return runLoop.RunUntil([&] { return tavrel::test::ShowsPageAt(window.Capture(), 0, 0); }, kPatience);
}

void RunClosings(const std::string& format, const std::string& module, int cycles)
{
  std::unique_ptr<EditorHost> host = tavrel::test::MakeEditorHost(format, module);
  std::vector<HeldTime::Spent> closing;
  for (int cycle = 0; cycle < cycles; ++cycle)
  {
    host->Open();
    if (!RunUntilShown(host->runLoop, host->window))
    {
      std::printf("%s: the page never showed (cycle %d)\n", format.c_str(), cycle);
      return;
    }
    closing.push_back(host->Close());
  }
  ReportCalls(format, "closing the editor", closing);
}

// A second view attached beside the first and removed again, as hosts do
// that create the new view of an editor before they release the old one.
void RunSecondViews(const std::string& module, int cycles)
{
  const render::Vst3Module vst3(module.empty() ? tavrel::test::BuiltModulePath("vst3") : module);
  render::Vst3Instance instance(vst3, 2, 44100.0, 512);
  editorhost::HostRunLoop runLoop;
  // Side by side: each editor is 800 pixels wide.
  X11Window olderWindow(100, 100), newerWindow(100, 100, 900, 0);
  const editorhost::Vst3EditorFrame older(instance.Controller(), olderWindow, runLoop);
  std::vector<HeldTime::Spent> attaching, removing;
  for (int cycle = 0; cycle < cycles; ++cycle)
  {
    if (!RunUntilShown(runLoop, olderWindow))
    {
      std::printf("vst3: the page never showed in the older view (cycle %d)\n", cycle);
      return;
    }
    auto newer = std::make_unique<editorhost::Vst3EditorFrame>(instance.Controller(), newerWindow, runLoop);
    // The longest of the calls that attach it, which is the attaching.
    attaching.push_back(newer->pluginCalls.Longest());
    if (!RunUntilShown(runLoop, newerWindow))
    {
      std::printf("vst3: the page never showed in the newer view (cycle %d)\n", cycle);
      return;
    }
    const HeldTime removal;
    newer.reset();
    removing.push_back(removal.Now());
  }
  ReportCalls("vst3", "attaching a second view", attaching);
  ReportCalls("vst3", "removing the newer view", removing);
}

} // namespace

int main(int argc, char** argv)
{
  int runs = 3;
  int seconds = 20;
  int cycles = 200;
  std::string module;
  std::vector<std::string> formats;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(0, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
      cycles = std::max(0, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc)
      module = argv[++i];
    else if (std::strcmp(argv[i], "vst3") == 0 || std::strcmp(argv[i], "vst2") == 0)
      formats.emplace_back(argv[i]);
    else
    {
      std::fprintf(stderr,
                   "usage: tavrel_editor_bench [--runs N] [--seconds S] [--cycles C] [--module PATH] [vst3|vst2]...\n");
      return 2;
    }
  }
  if (formats.empty())
    formats = {"vst3", "vst2"};

  // A settings folder of its own, so the user's preferences stay out of it.
  char folder[] = "/tmp/tavrel-editor-bench-XXXXXX";
  if (!mkdtemp(folder))
    return 1;
  setenv("XDG_DATA_HOME", folder, 1);

  int status = 0;
  try
  {
    tavrel::test::PrivateXServer xServer;
    for (const std::string& format : formats)
      if (runs > 0)
        RunFormat(format, module, runs, std::chrono::seconds(seconds));
    for (const std::string& format : formats)
      if (cycles > 0)
      {
        RunClosings(format, module, cycles);
        if (format == "vst3")
          RunSecondViews(module, cycles);
      }
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "tavrel_editor_bench: %s\n", error.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
