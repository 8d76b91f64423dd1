#pragma once
// Points of the page at its opening size, 800 by 600, that tell whether it
// shows: the editor tests' host and real hosts look for the same ones.
#include "X11Window.h"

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

} // namespace tavrel::test
