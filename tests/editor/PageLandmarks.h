#pragma once
// Points of the page at its opening size, 800 by 600, that tell whether it
// shows: the editor tests' host and real hosts look for the same ones; and
// parts of it the tests compare.
#include "X11Window.h"

#include <cstddef>

namespace tavrel::test {

constexpr int kPanelX = 400, kPanelY = 30;            // the front panel
constexpr int kEdgeX = 12, kEdgeY = 200;              // its left edge
constexpr int kCompSwitchX = 108, kCompSwitchY = 296; // "COMP. ON/OFF", lit
constexpr editorhost::Rgb kPanelBlack{0, 0, 0};
constexpr editorhost::Rgb kEdgeGold{150, 111, 51};
constexpr editorhost::Rgb kAccent{255, 205, 67};

// Whether `shot` shows any of the page, however drawn, with its top left
// corner at x, y: its gold edge.
inline bool ShowsAnyOfThePageAt(const editorhost::Screenshot& shot, int x, int y)
{
  return x >= 0 && y >= 0 && shot.width >= x + 800 && shot.height >= y + 600 &&
         shot.At(x + kEdgeX, y + kEdgeY) == kEdgeGold;
}

// Whether `shot` shows the page with its top left corner at x, y.
inline bool ShowsPageAt(const editorhost::Screenshot& shot, int x, int y)
{
  return x >= 0 && y >= 0 && shot.width >= x + 800 && shot.height >= y + 600 &&
         shot.At(x + kPanelX, y + kPanelY) == kPanelBlack && shot.At(x + kEdgeX, y + kEdgeY) == kEdgeGold &&
         shot.At(x + kCompSwitchX, y + kCompSwitchY) == kAccent;
}

// Whether `shot` shows the page in its top left corner.
inline bool ShowsPage(const editorhost::Screenshot& shot) { return ShowsPageAt(shot, 0, 0); }

// A part of the page at its opening size.
struct Box
{
  int x, y, width, height;
};
constexpr Box kThresholdKnob{62, 95, 92, 92};

// The part of `shot` inside `box`, as a picture of its own.
inline editorhost::Screenshot Crop(const editorhost::Screenshot& shot, const Box& box)
{
  editorhost::Screenshot part;
  part.width = box.width;
  part.height = box.height;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x)
      part.pixels.push_back(shot.At(x, y));
  return part;
}

// Whether two pictures of the same size show the same, but for a few edge
// pixels a shade apart: the web engine draws the anti-aliased edges of a
// needle or a switch that stands still a shade apart from one painting to
// the next. A different value shows in hundreds of pixels.
inline bool LooksTheSame(const editorhost::Screenshot& a, const editorhost::Screenshot& b)
{
  constexpr size_t kMostEdgePixels = 40;
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
    return false;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size() && differing <= kMostEdgePixels; ++i)
    differing += a.pixels[i] == b.pixels[i] ? 0 : 1;
  return differing <= kMostEdgePixels;
}

} // namespace tavrel::test
