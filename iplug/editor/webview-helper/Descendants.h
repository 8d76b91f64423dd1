#pragma once
#include <chrono>

// The processes a program starts, and the processes those start in turn,
// taken care of to the end, so that none outlives the program or is left
// for others to reap: an orphan passes to whatever reaps orphans on the
// machine, which in a container may never reap it.

// From now on every descendant whose parent ends comes to this process.
void AdoptOrphanedDescendants();

// Runs the default main context until this process has no child left,
// adopted ones among them. Those it started through GLib end and are reaped
// there, as they would while the program runs. Whatever is still there
// after `grace` is killed and reaped here; the wait gives up `afterKill`
// later.
void EndEveryChild(std::chrono::milliseconds grace, std::chrono::milliseconds afterKill);
