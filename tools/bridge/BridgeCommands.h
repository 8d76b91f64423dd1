#pragma once
#include <cstdio>
#include <string>

namespace tavrel {
class TavrelT510;
}

namespace tavrel::bridge {

class SignalSource;

// Carries out one line from the browser driver:
//   message <JSON text>      a message the page posted through IPlugSendMsg
//   navigated ok|failed      how the page's navigation ended
//   signal sine <dBFS>       a 1 kHz sine from now on; "signal silence", "signal off"
//   state                    answers "state <JSON>" with what the instance holds
// Anything else is reported on standard error and otherwise ignored.
void RunCommand(const std::string& line, TavrelT510& plugin, SignalSource& signal, std::FILE* out);

} // namespace tavrel::bridge
