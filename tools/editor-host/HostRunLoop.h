#pragma once
#include "HeldTime.h"

#include <travesty/view.h>

#include <chrono>
#include <functional>
#include <vector>

namespace editorhost {

// The host's run loop as a Linux VST3 host offers it through its plug-in
// frame: descriptors with their handlers, and timers. Our own descriptors
// (the X connection) and timers (a VST 2.4 editor's idle call) join it.
class HostRunLoop
{
public:
  HostRunLoop();
  HostRunLoop(const HostRunLoop&) = delete;
  HostRunLoop& operator=(const HostRunLoop&) = delete;

  v3_run_loop** Interface() { return reinterpret_cast<v3_run_loop**>(this); }
  static bool Implements(const v3_tuid iid);

  // `queued`, when given, tells of input already read from the descriptor
  // and waiting in a library's queue, which the descriptor does not show.
  void Watch(int fd, std::function<void()> onReadable, std::function<bool()> queued = nullptr);
  void Every(std::chrono::milliseconds interval, std::function<void()> onTick);

  // Runs until `done` holds or `limit` has passed; true when it holds.
  // `done` is looked at after whatever the loop handles, and at least every
  // 50 ms, for what the loop hears nothing of (another process ending, say).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Runs for about this long.
  void RunFor(std::chrono::milliseconds time);


  struct Vtable
  {
    v3_funknown unknown;
    v3_run_loop loop;
  };
  // The plug-in holds this object as its run-loop interface, so the
  // function table comes first.
  const Vtable* vtable;
  uint32_t refCount = 1;
  // The calls of the handlers and timers the plug-in registered.
  LongestCall pluginCalls;

private:
  using Clock = std::chrono::steady_clock;
  struct Handler
  {
    const void* key;
    int fd;
    std::function<void()> onReadable;
    std::function<bool()> queued;
  };
  struct Timer
  {
    const void* key;
    Clock::duration interval;
    Clock::time_point next;
    std::function<void()> onTick;
  };
  friend struct RunLoopCalls;

  void RunOnce(Clock::time_point deadline);

  std::vector<Handler> handlers;
  std::vector<Timer> timers;
};

} // namespace editorhost
