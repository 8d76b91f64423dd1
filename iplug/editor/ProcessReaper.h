#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>

namespace iplug {

// Sees programs of ours to their end once nobody needs them any more, so
// that nobody waits for them: not the host's UI thread, which closes the
// editor, nor the thread that destroys an instance. A program handed over
// here has been asked to end. When it has, whatever it left in its process
// group is killed and it is reaped; when it has not by its time, its whole
// group is killed and then it is reaped.
//
// One thread of the module does this, and only while something is left to
// see to; the descriptors it holds meanwhile (one per program and one that
// wakes it) are closed on exec, and closed when it ends. When the module is
// unloaded, whatever is left is killed and reaped and the thread has ended
// before the module's code goes away.
namespace process_reaper {

using Clock = std::chrono::steady_clock;

// `pid` leads a process group of its own. `owner` is whoever it worked for,
// the plug-in instance.
void HandOver(pid_t pid, Clock::time_point killAt, const void* owner);

// Keeps `what` until `pid`, handed over, has ended and is reaped, and lets
// it go then, on the reaper's thread; at once if it is reaped already. For
// what the program needs to end in good order, such as the window it shows
// in.
void KeepUntilEnded(pid_t pid, std::shared_ptr<void> what);

// Kills at once what `owner` handed over that is still ending, and has it
// reaped; for the owner's end, which nothing of it outlives.
void KillAllOf(const void* owner);

// What became of a child that was asked to end, looked at without waiting.
enum class Child
{
  Running,
  // It had ended, and is reaped now; what it left in its group is killed.
  Reaped,
  // It is no child of ours any more: a host that reaps every child of its
  // process has reaped it already.
  Gone,
};
// `status` gets the exit status when it is reaped.
Child ReapIfEnded(pid_t pid, int& status);

} // namespace process_reaper
} // namespace iplug
