#pragma once
// The page's preset dialogs at its opening size, for the editor tests' host
// and real hosts alike: where they show, and when they take keys.
#include "PageLandmarks.h"

#include <chrono>
#include <functional>

namespace tavrel::test {

// Save Preset and Load Preset, once slid in: white from the top row to the
// bottom row, the panel's black just outside.
constexpr int kDialogX = 400, kDialogTop = 29;
constexpr int kSaveDialogBottom = 254, kLoadDialogBottom = 186;
constexpr editorhost::Rgb kDialogWhite{255, 255, 255};
constexpr int kNameFieldX = 400, kNameFieldY = 148; // Save Preset's name field
// Their close button, with room for its focus ring.
constexpr Box kDialogCloseButton{675, 40, 40, 40};

// Whether `shot` shows the dialog whose bottom row is `bottom`, slid in.
inline bool ShowsDialog(const editorhost::Screenshot& shot, int bottom)
{
  return shot.width >= 800 && shot.height >= 600 && shot.At(kDialogX, kDialogTop - 1) == kPanelBlack &&
         shot.At(kDialogX, kDialogTop) == kDialogWhite && shot.At(kDialogX, bottom) == kDialogWhite &&
         shot.At(kDialogX, bottom + 1) == kPanelBlack;
}

// A dialog looks shown some frames before it takes keys: when its slide-in
// ends it moves the focus to itself, so a key typed or a field clicked
// before then is lost. From then on Shift+Tab keeps the focus inside and
// brings it to the close button, whose focus ring shows; before then
// Shift+Tab goes back through the page behind, which comes first.
//
// Presses Shift+Tab until the close button's look changes, each press given
// a short while, and says whether it did within `patience`; the focus is
// then on the close button. `waitUntil` waits for a condition for at most a
// given time, running the caller's host meanwhile as it must be.
inline bool WaitUntilDialogTakesKeys(
  const std::function<editorhost::Screenshot()>& capture, const std::function<void()>& pressShiftTab,
  const std::function<bool(const std::function<bool()>&, std::chrono::milliseconds)>& waitUntil,
  std::chrono::milliseconds patience)
{
  constexpr std::chrono::milliseconds kPerPress{1000};
  const editorhost::Screenshot before = Crop(capture(), kDialogCloseButton);
  const auto focused = [&] { return Crop(capture(), kDialogCloseButton).pixels != before.pixels; };
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline)
  {
    pressShiftTab();
    if (waitUntil(focused, kPerPress))
      return true;
  }
  return false;
}

} // namespace tavrel::test
