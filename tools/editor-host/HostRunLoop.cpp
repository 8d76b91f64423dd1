/*
 * Host side of the VST3 run-loop interface. The plug-in registers descriptor handlers and timers
 * through a function table reached via this object's first member, and the host adds its own
 * through Watch and Every. Plug-in entries are keyed by the plug-in's pointer and timed in
 * pluginCalls, while host entries have a null key. RunOnce polls the descriptors until the nearest
 * timer or the deadline, then calls ready handlers and then due timers; RunUntil and RunFor repeat
 * it.
 */
#include "HostRunLoop.h"

#include "HostUnknown.h"

#include <poll.h>

#include <algorithm>

namespace editorhost {

struct RunLoopCalls
{
  // The plug-in passes back the interface pointer, which is the object itself because the vtable
  // pointer is its first member.
  static HostRunLoop& Self(void* self) { return *static_cast<HostRunLoop*>(self); }

  static v3_result V3_API RegisterEventHandler(void* self, v3_event_handler** handler, int fd)
  {
    if (!handler || fd < 0)
      return V3_INVALID_ARG;
    HostRunLoop& loop = Self(self);
    // The lambda captures the loop by reference, so the loop must outlive the registration. The
    // handler pointer is the key that UnregisterEventHandler searches for.
    loop.handlers.push_back({handler, fd,
                             [&loop, handler, fd] {
                               loop.pluginCalls.Time("the run loop's descriptor handler",
                                                     [&] { v3_cpp_obj(handler)->on_fd_is_set(handler, fd); });
                             },
                             nullptr});
    return V3_OK;
  }
  static v3_result V3_API UnregisterEventHandler(void* self, v3_event_handler** handler)
  {
    // erase_if returns how many entries it removed, so a pointer that was never registered yields
    // V3_INVALID_ARG.
    return std::erase_if(Self(self).handlers, [handler](const auto& h) { return h.key == handler; }) ? V3_OK
                                                                                                     : V3_INVALID_ARG;
  }
  static v3_result V3_API RegisterTimer(void* self, v3_timer_handler** timer, uint64_t ms)
  {
    // A zero interval is refused, since such a timer would be due on every pass.
    if (!timer || ms == 0)
      return V3_INVALID_ARG;
    const auto interval = std::chrono::milliseconds(ms);
    HostRunLoop& loop = Self(self);
    loop.timers.push_back({timer, interval, HostRunLoop::Clock::now() + interval, [&loop, timer] {
                             loop.pluginCalls.Time("the run loop's timer", [&] { v3_cpp_obj(timer)->on_timer(timer); });
                           }});
    return V3_OK;
  }
  static v3_result V3_API UnregisterTimer(void* self, v3_timer_handler** timer)
  {
    return std::erase_if(Self(self).timers, [timer](const auto& t) { return t.key == timer; }) ? V3_OK
                                                                                               : V3_INVALID_ARG;
  }
};

namespace {

constexpr HostRunLoop::Vtable kVtable{
  render::HostUnknown<HostRunLoop>(),
  {RunLoopCalls::RegisterEventHandler, RunLoopCalls::UnregisterEventHandler, RunLoopCalls::RegisterTimer,
   RunLoopCalls::UnregisterTimer},
};

} // namespace

HostRunLoop::HostRunLoop() : vtable(&kVtable) {}

bool HostRunLoop::Implements(const v3_tuid iid)
{
  return v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_run_loop_iid);
}

void HostRunLoop::Watch(int fd, std::function<void()> onReadable, std::function<bool()> queued)
{
  // A null key means the plug-in's unregister calls can never match host handlers.
  handlers.push_back({nullptr, fd, std::move(onReadable), std::move(queued)});
}

void HostRunLoop::Every(std::chrono::milliseconds interval, std::function<void()> onTick)
{
  timers.push_back({nullptr, interval, Clock::now() + interval, std::move(onTick)});
}

// Handlers and timers may (un)register others while they run, so each is
// found again by its key before it is called.
void HostRunLoop::RunOnce(Clock::time_point deadline)
{
  Clock::time_point wake = deadline;
  for (const Timer& timer : timers)
    wake = std::min(wake, timer.next);
  std::vector<pollfd> fds;
  std::vector<bool> queued;
  for (const Handler& handler : handlers)
  {
    fds.push_back({handler.fd, POLLIN, 0});
    // A handler whose library queue already holds input counts as ready even when its descriptor
    // shows nothing, and it makes the poll return at once.
    queued.push_back(handler.queued && handler.queued());
  }
  const bool anyQueued = std::find(queued.begin(), queued.end(), true) != queued.end();
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
  poll(fds.data(), fds.size(), anyQueued ? 0 : int(std::max<long long>(wait, 0)));

  // Keys and descriptors are copied out first, because a handler may change the handlers vector
  // and invalidate indices and iterators.
  std::vector<std::pair<const void*, int>> ready;
  for (size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents != 0 || queued[i])
      ready.emplace_back(handlers[i].key, handlers[i].fd);
  for (const auto& [key, fd] : ready)
  {
    const auto it = std::find_if(handlers.begin(), handlers.end(),
                                 [&](const Handler& h) { return h.key == key && h.fd == fd; });
    if (it != handlers.end())
      std::function<void()>(it->onReadable)();
  }

  const Clock::time_point now = Clock::now();
  std::vector<const void*> due;
  std::vector<std::function<void()>> calls;
  for (Timer& timer : timers)
    if (timer.next <= now)
    {
      // The next tick is scheduled from now, not from the missed due time, so a late timer fires
      // once per pass instead of catching up.
      timer.next = now + timer.interval;
      calls.push_back(timer.onTick);
      due.push_back(timer.key);
    }
  for (size_t i = 0; i < calls.size(); ++i)
    if (!due[i] || std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.key == due[i]; }))
      calls[i]();
}

bool HostRunLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
  constexpr auto kLookAgain = std::chrono::milliseconds(50);
  const Clock::time_point deadline = Clock::now() + limit;
  while (!done())
  {
    const Clock::time_point now = Clock::now();
    if (now >= deadline)
      return false;
    RunOnce(std::min(deadline, now + kLookAgain));
  }
  return true;
}

void HostRunLoop::RunFor(std::chrono::milliseconds time)
{
  const Clock::time_point deadline = Clock::now() + time;
  // The deadline is checked only between passes, so the last pass can run over by as long as its
  // handlers take.
  while (Clock::now() < deadline)
    RunOnce(deadline);
}

} // namespace editorhost
