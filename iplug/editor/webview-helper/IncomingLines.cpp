#include "IncomingLines.h"

#include <glib.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace incoming_lines {

namespace {

// Half a second of idle ticks is a few kilobytes in the pipe, far below
// what it holds. Lines wait a few seconds for the main loop: each hand-over
// wakes the web engine, its collector and its memory scavenger, so a
// hidden page costs next to nothing only when they come seldom.
constexpr auto kPatientReadInterval = std::chrono::milliseconds(500);
constexpr guint kPatientHandOverSeconds = 5;

struct Shared
{
  std::function<void(const std::vector<std::string>&)> onBatch;
  std::function<void()> onEnd;
  std::function<bool(const std::string&)> mayWait;
  std::mutex mutex;
  std::condition_variable patienceEnded;
  std::vector<std::string> lines;
  bool ended = false;
  bool patient = false;
  // A hand-over to the main loop is on its way and will take every line
  // queued before it runs.
  bool handOverPending = false;
  guint patientHandOver = 0;
};

Shared& TheShared()
{
  static Shared& shared = *new Shared;
  return shared;
}

void HandOverNow(Shared& shared)
{
  std::vector<std::string> lines;
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    lines.swap(shared.lines);
    ended = shared.ended;
    shared.handOverPending = false;
  }
  if (!lines.empty() && shared.onBatch)
    shared.onBatch(lines);
  if (ended && shared.onEnd)
    shared.onEnd();
}

gboolean HandOver(gpointer)
{
  HandOverNow(TheShared());
  return G_SOURCE_REMOVE;
}

gboolean HandOverPatiently(gpointer)
{
  HandOverNow(TheShared());
  return G_SOURCE_CONTINUE;
}

void Queue(Shared& shared, std::vector<std::string>&& lines, bool ended)
{
  bool urgent = ended;
  for (const std::string& line : lines)
    urgent = urgent || !shared.mayWait(line);
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    for (std::string& line : lines)
      shared.lines.push_back(std::move(line));
    shared.ended = shared.ended || ended;
    wake = !shared.handOverPending && (!shared.patient || urgent);
    shared.handOverPending = shared.handOverPending || wake;
  }
  if (wake)
    g_idle_add_full(G_PRIORITY_DEFAULT, HandOver, nullptr, nullptr);
}

void Read(int fd, Shared& shared)
{
  std::string pending;
  char buffer[65536];
  for (;;)
  {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    pending.append(buffer, size_t(n));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      lines.emplace_back(pending, start, end - start);
    pending.erase(0, start);
    if (!lines.empty())
      Queue(shared, std::move(lines), false);
    // The rest of a line, and whatever else is there already, is read on
    // without a pause, so the plug-in's write of a long one (the page
    // itself) never waits for patience.
    pollfd more{fd, POLLIN, 0};
    if (!pending.empty() || poll(&more, 1, 0) > 0)
      continue;
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.patienceEnded.wait_for(lock, kPatientReadInterval, [&] { return !shared.patient; });
  }
  Queue(shared, {}, true);
}

} // namespace

void StartReading(int fd, std::function<void(const std::vector<std::string>&)> onBatch, std::function<void()> onEnd,
                  std::function<bool(const std::string&)> mayWait)
{
  Shared& shared = TheShared();
  shared.onBatch = std::move(onBatch);
  shared.onEnd = std::move(onEnd);
  shared.mayWait = std::move(mayWait);
  std::thread([fd, &shared] { Read(fd, shared); }).detach();
}

void SetPatient(bool patient)
{
  Shared& shared = TheShared();
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.patient == patient)
      return;
    shared.patient = patient;
  }
  if (patient)
  {
    shared.patientHandOver = g_timeout_add_seconds(kPatientHandOverSeconds, HandOverPatiently, nullptr);
    return;
  }
  shared.patienceEnded.notify_all();
  g_source_remove(shared.patientHandOver);
  shared.patientHandOver = 0;
  HandOverNow(shared);
}

} // namespace incoming_lines
