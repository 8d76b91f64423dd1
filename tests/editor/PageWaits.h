#pragma once
// Waits on what the host's window shows, for the editor tests: until it
// shows what a test looks for, and until the page in it has come to rest.
#include "EditorHosts.h"
#include "PageLandmarks.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tavrel::test {

// Long enough for a loaded machine, where a core may stall for more than
// half a minute; nothing here measures speed.
inline constexpr std::chrono::milliseconds kPagePatience{120'000};

// How long a part of the page must show the same pixels, look after look,
// to count as at rest: longer than the switches' slides, the needle's
// easing and the few repaints of a needle that has just stopped, whose
// edges come out a shade apart from its first drawing there.
inline constexpr std::chrono::milliseconds kStillFor{1000};

// Runs the host until its window shows what `wanted` looks for; false when
// it did not within `patience`.
inline bool RunUntilShown(EditorHost& host, const std::function<bool(const editorhost::Screenshot&)>& wanted,
                          std::chrono::milliseconds patience = kPagePatience)
{
  return host.runLoop.RunUntil([&] { return wanted(host.window.Capture()); }, patience);
}

// Runs the host until `box` of its window has shown the same pixels in
// every look for kStillFor, in a picture that `wanted` accepts, and gives
// that picture (the whole window); nothing when that did not come within
// `patience`. A picture at rest that `wanted` refuses is waited past: on a
// loaded machine the page may stand still for a while in the middle of a
// slide.
inline std::optional<editorhost::Screenshot> RunUntilAtRest(
  EditorHost& host, const Box& box, const std::function<bool(const editorhost::Screenshot&)>& wanted,
  std::chrono::milliseconds patience = kPagePatience)
{
  using Clock = std::chrono::steady_clock;
  std::vector<editorhost::Rgb> still;
  Clock::time_point stillSince;
  std::optional<editorhost::Screenshot> atRest;
  host.runLoop.RunUntil(
    [&] {
      editorhost::Screenshot shot = host.window.Capture();
      // The host's window takes the editor's size only once it opened.
      std::vector<editorhost::Rgb> part;
      if (shot.width >= box.x + box.width && shot.height >= box.y + box.height)
        part = Crop(shot, box).pixels;
      const Clock::time_point now = Clock::now();
      if (part.empty() || part != still)
      {
        still = std::move(part);
        stillSince = now;
        return false;
      }
      if (now - stillSince < kStillFor || !wanted(shot))
        return false;
      atRest = std::move(shot);
      return true;
    },
    patience);
  return atRest;
}

} // namespace tavrel::test
