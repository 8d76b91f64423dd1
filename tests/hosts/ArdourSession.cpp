#include "ArdourSession.h"

#include "Subprocess.h"
#include "TestSignal.h"
#include "TextFile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace hosttest {

namespace {

const fs::path kScripts = TAVREL_ARDOUR_SCRIPTS_DIR;

// What Ardour prints when its audio engine does not start, and what our
// session script says when the engine ran no cycle.
constexpr const char* kEngineFaults[] = {"Cannot start Audio/MIDI engine",
                                         "the session processed no cycle"};

} // namespace

std::string Assignment(const std::string& name, double value)
{
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  return name + "=" + std::string(digits, end);
}

bool ArdourSession::Installed(const fs::path& scanner)
{
  return fs::exists(kArdourLua) && fs::exists(scanner);
}

const render::Audio& ArdourSession::Signal()
{
  static const render::Audio signal = HostTestSignal(kArdourSampleRate);
  return signal;
}

ArdourSession::ArdourSession(fs::path workFolder, const std::map<std::string, std::string>& pluginEnvironment)
  : work(std::move(workFolder)), exports(work / "exports"), log(work / "log.txt"), environment(pluginEnvironment)
{
  fs::remove_all(work);
  const fs::path config = work / "config" / "ardour7";
  fs::create_directories(config / "scripts");
  fs::create_directories(config / "export");
  fs::create_directories(work / "cache");
  fs::create_directories(exports);
  fs::copy_file(kScripts / "test-signal.lua", config / "scripts" / "test-signal.lua");
  fs::copy_file(kScripts / "float32.format", config / "export" / "float32.format");
  fs::copy_file(kScripts / "float32.preset", config / "export" / "float32.preset");
  environment.try_emplace("HOME", (work / "home").string());
  fs::create_directories(environment["HOME"]);
  environment["XDG_CONFIG_HOME"] = (work / "config").string();
  environment["XDG_CACHE_HOME"] = (work / "cache").string();
}

std::string ArdourSession::Scan(const fs::path& scanner, const fs::path& plugin,
                                const std::string& cacheExtension) const
{
  std::map<std::string, std::string> scannerEnvironment = environment;
  scannerEnvironment["LD_LIBRARY_PATH"] = kArdourLibraries.string();
  RunProgram({scanner.string(), "-f", "-q", plugin.string()}, scannerEnvironment, log.string());
  std::string cacheText;
  const fs::path cache = work / "cache" / "ardour7" / "vst";
  if (fs::is_directory(cache))
    for (const auto& entry : fs::directory_iterator(cache))
      if (entry.path().extension() == cacheExtension)
        cacheText = ReadText(entry.path());
  return cacheText;
}

// Ardour's dummy backend gives its process thread five seconds to start
// running; on a loaded machine the thread may not get them, and Ardour ends
// before it makes the session. Once, under load, a session's engine ran no
// cycle for a minute after its insert was disabled. Such a session never
// rendered, so it is started again, up to five times.
int ArdourSession::RunSession(const fs::path& session, const std::string& name,
                              const std::vector<std::string>& settings) const
{
  std::vector<std::string> argv = {kArdourLua.string(), "--", (kScripts / "render-session.lua").string(),
                                   session.string(), exports.string(), name,
                                   std::to_string(Signal().Frames()), std::to_string(kArdourBlockSize)};
  argv.insert(argv.end(), settings.begin(), settings.end());
  constexpr int kStarts = 5;
  int status = -1;
  for (int start = 1; start <= kStarts; ++start)
  {
    const size_t logged = LogText().size();
    fs::remove_all(session);
    status = RunProgram(argv, environment, log.string());
    const std::string text = LogText();
    const std::string said = text.substr(std::min(logged, text.size()));
    if (status == 0 || std::none_of(std::begin(kEngineFaults), std::end(kEngineFaults), [&](const char* fault) {
          return said.find(fault) != std::string::npos;
        }))
      break;
  }
  return status;
}

int ArdourSession::RenderOnce(const std::string& name, const std::vector<std::string>& settings) const
{
  return RunSession(work / ("session-" + name), name, settings);
}

// Ardour 7.3 now and then corrupts its heap while it exports from a headless
// session (it dies inside PortExportChannel, ExportGraphBuilder or at session
// close, with its own plug-ins too, whatever the plug-in format, and with no
// plug-in at all), so a session killed by a signal is run again; a script
// that fails is not.
int ArdourSession::Render(const std::string& name, const std::vector<std::string>& settings) const
{
  constexpr int kAttempts = 5;
  int status = -1;
  for (int attempt = 1; attempt <= kAttempts && status == -1; ++attempt)
    status = RunSession(work / ("session-" + name + "-" + std::to_string(attempt)), name, settings);
  return status;
}

render::Audio ArdourSession::Export(const std::string& name) const
{
  return render::ReadAudioFile((exports / (name + ".wav")).string());
}

int ArdourSession::RenderWithOurTool(const fs::path& bundle, const std::vector<std::string>& settings) const
{
  render::WriteFloatWav((work / "signal.wav").string(), Signal());
  std::vector<std::string> argv = {TAVREL_RENDER_TOOL, "--plugin", bundle.string(),
                                   "--in", (work / "signal.wav").string(),
                                   "--out", (work / "render.wav").string(),
                                   "--block", std::to_string(kArdourBlockSize)};
  for (const std::string& setting : settings)
  {
    argv.push_back("--set");
    argv.push_back(setting);
  }
  return RunProgram(argv, {}, log.string());
}

render::Audio ArdourSession::OurRender() const
{
  return render::ReadAudioFile((work / "render.wav").string());
}

std::string ArdourSession::LogText() const
{
  return ReadText(log);
}

} // namespace hosttest
