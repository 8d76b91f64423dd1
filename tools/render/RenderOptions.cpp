/*
 * Turns the command line into RenderOptions and throws std::invalid_argument with a readable
 * message at the first bad argument. Options may come in any order. Each option that takes a value
 * consumes the next argument, a later repeat of a single-valued option overwrites the earlier one,
 * and --set accumulates. The required paths are checked only after every argument has been read.
 */
#include "RenderOptions.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace render {

const char* const kRenderUsage =
  "usage: render --plugin <bundle.vst3> --in <file.wav> --out <file.wav> [options]\n"
  "  --block <n>                 frames per process call (default 512)\n"
  "  --set \"<name>=<value>\"      parameter by its title, value in its own unit (repeatable)\n"
  "  --bypass                    turn the host's bypass parameter on\n"
  "  --transport-running[=on|off] the playing flag of the process context (default on)\n";

namespace {

double ParseNumber(std::string_view text, std::string_view what)
{
  double value = 0.0;
  // from_chars must consume the whole text. "3dB" stops after the 3 and is rejected, and so are
  // empty text, leading spaces and a leading plus sign.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument(std::string(what) + " is not a number: \"" + std::string(text) + "\"");
  return value;
}

std::pair<std::string, double> ParseAssignment(std::string_view text)
{
  // Splits at the last '=', so "a=b=0.5" sets a parameter titled "a=b". An empty name such as "=3"
  // is refused.
  const size_t equals = text.rfind('=');
  if (equals == std::string_view::npos || equals == 0)
    throw std::invalid_argument("--set takes \"<name>=<value>\", not \"" + std::string(text) + "\"");
  const std::string name(text.substr(0, equals));
  return {name, ParseNumber(text.substr(equals + 1), "the value of \"" + name + "\"")};
}

} // namespace

RenderOptions ParseRenderOptions(int argc, const char* const* argv)
{
  RenderOptions options;
  for (int i = 1; i < argc; ++i)
  {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc)
        throw std::invalid_argument(std::string(arg) + " needs a value");
      // Advancing i here makes the loop skip the value just consumed.
      return argv[++i];
    };
    if (arg == "--plugin")
      options.pluginPath = value();
    else if (arg == "--in")
      options.inputPath = value();
    else if (arg == "--out")
      options.outputPath = value();
    else if (arg == "--block")
    {
      const double block = ParseNumber(value(), "--block");
      // The value is parsed as a double and must then be a whole number from 1 to 1 << 20
      // (1048576). "512" passes, while "2.5" and "0" fail.
      if (block < 1 || block > 1 << 20 || block != static_cast<int>(block))
        throw std::invalid_argument("--block takes a whole number of frames from 1 to 1048576");
      options.settings.blockSize = static_cast<int>(block);
    }
    else if (arg == "--set")
      options.settings.parameters.push_back(ParseAssignment(value()));
    else if (arg == "--bypass")
      options.settings.hostBypass = true;
    else if (arg == "--transport-running" || arg == "--transport-running=on")
      options.settings.transportRunning = true;
    else if (arg == "--transport-running=off")
      options.settings.transportRunning = false;
    else
      throw std::invalid_argument("unknown option \"" + std::string(arg) + "\"");
  }
  if (options.pluginPath.empty() || options.inputPath.empty() || options.outputPath.empty())
    throw std::invalid_argument("--plugin, --in and --out are required");
  return options;
}

} // namespace render
