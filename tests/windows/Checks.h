#pragma once
#include "CheckLog.h"

#include <string>

namespace tavrel::wintest {

// Each loads one deliverable through its binary interface only. Those with
// an editor open it in a window of ours, whose DPI the prefix sets.
void CheckVst3Module(CheckLog& log, const std::wstring& modulePath, unsigned editorDpi);
void CheckVst2Module(CheckLog& log, const std::wstring& modulePath, unsigned editorDpi);
void CheckAaxModule(CheckLog& log, const std::wstring& modulePath);

// The plug-in's Windows services in process: settings folder, preferences,
// user presets and the folder listing, the creation lock.
void CheckPlatformServices(CheckLog& log);

// Whether a timer message of this thread arrives, however long a loaded
// machine takes; one that does is dispatched, so its tick runs.
bool TimerTickArrives();
// Whether none arrives within a few timer periods; one that does is
// dispatched.
bool NoTimerTickArrives();
// Dispatches the timer messages already queued for this thread.
void DispatchQueuedTimerMessages();

} // namespace tavrel::wintest
