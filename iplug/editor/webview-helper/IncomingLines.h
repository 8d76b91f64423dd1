#pragma once
#include <functional>
#include <string>
#include <vector>

// The lines the plug-in writes to the helper's standard input, read on a
// thread of their own so that the plug-in's writes never wait for the web
// engine, and handed to the main loop in batches: each batch holds, in
// order, every line that had arrived by the time the main loop got to it.
// A burst of lines (an idle tick's page calls, the page-load sequence)
// costs the main loop one wake-up, not one per line. The reading thread may
// still wait for input when the program ends, so what it shares with the
// main loop lives as long as the process.
namespace incoming_lines {

// `onBatch` runs on the default main context for each batch; `onEnd` runs
// there once, after the last batch, when the input has ended. `mayWait`
// tells the lines that may wait while patient.
void StartReading(int fd, std::function<void(const std::vector<std::string>&)> onBatch,
                  std::function<void()> onEnd, std::function<bool(const std::string&)> mayWait);

// For a page nobody can see: while patient, the thread reads what has
// gathered every so often, once the pipe is empty, and the main loop takes
// the lines every few seconds, still all of them and in order; a line that
// may not wait is handed over at once with all before it. Ending patience
// hands over what has been read at once, before it returns, and reading
// goes on as before.
void SetPatient(bool patient);

} // namespace incoming_lines
