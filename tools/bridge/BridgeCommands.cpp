/*
 * Turns each line from the browser driver into a call on the plug-in instance or the signal
 * source. A state request is answered with a JSON snapshot of the parameters, the first compressor
 * channel's threshold, the editor size and dark mode.
 */
#include "BridgeCommands.h"

#include "LineWebView.h"
#include "SignalSource.h"
#include "core/TavrelT510.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace tavrel::bridge {

namespace {

// What the end-to-end tests read back from the instance itself rather than
// from the page.
std::string InstanceState(const TavrelT510& plugin)
{
  nlohmann::json params = nlohmann::json::array();
  for (int i = 0; i < plugin.NParams(); ++i)
    params.push_back(plugin.GetParam(i)->Value());
  const nlohmann::json state = {
    {"params", params},
    {"compressorThresholdDb", double(plugin.compressorChannels[0].thresholdDb)},
    {"editor", {plugin.GetEditorWidth(), plugin.GetEditorHeight()}},
    {"dark", plugin.darkMode},
  };
  return state.dump();
}

} // namespace

void RunCommand(const std::string& line, TavrelT510& plugin, SignalSource& signal, std::FILE* out)
{
  // With no blank, the whole line is the word and the argument is empty, so a bare "state" works.
  const size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);

  // The first matching branch wins. For "signal", rfind at position 0 tests for the "sine "
  // prefix, and atof reads the level after its five characters; text atof cannot parse gives 0.
  if (word == "message")
    plugin.OnMessageFromWebView(rest);
  else if (word == "navigated")
    plugin.OnNavigationCompleted(rest == "ok");
  else if (word == "signal" && rest.rfind("sine ", 0) == 0)
    signal.PlaySine(std::atof(rest.c_str() + 5));
  else if (word == "signal" && rest == "silence")
    signal.PlaySilence();
  else if (word == "signal" && rest == "off")
    signal.Stop();
  else if (word == "state")
    WriteLine(out, "state", InstanceState(plugin));
  else
    WriteLine(stderr, "unknown", JsonString(line));
}

} // namespace tavrel::bridge
