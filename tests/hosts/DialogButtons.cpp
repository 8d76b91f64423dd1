/*
 * Reads button centres from pixels alone: the lowest row holding any colour but the bottom-left
 * pixel's marks the buttons' lower edges, and each run of such pixels along that row counts as one
 * button.
 */
#include "DialogButtons.h"

namespace hosttest {

std::vector<std::pair<int, int>> ButtonsAlongTheBottom(const editorhost::Screenshot& dialog)
{
  if (dialog.width == 0 || dialog.height == 0)
    return {};
  // The margin below the buttons is the dialog's background.
  const editorhost::Rgb background = dialog.At(0, dialog.height - 1);
  const auto drawn = [&](int x, int y) { return !(dialog.At(x, y) == background); };

  // The buttons' lower edges: the lowest row drawn on.
  int edge = dialog.height - 1;
  const auto rowDrawn = [&](int y) {
    for (int x = 0; x < dialog.width; ++x)
      if (drawn(x, y))
        return true;
    return false;
  };
  // A picture that is all background leaves edge at -1, and the result is no buttons.
  while (edge >= 0 && !rowDrawn(edge))
    --edge;
  if (edge < 0)
    return {};

  std::vector<std::pair<int, int>> centres;
  for (int x = 0; x < dialog.width;)
  {
    if (!drawn(x, edge))
    {
      ++x;
      continue;
    }
    const int left = x;
    while (x < dialog.width && drawn(x, edge))
      ++x;
    const int middle = (left + x - 1) / 2;
    int top = edge;
    // The button's top is the first background pixel met walking up its middle column, so a
    // 20-pixel run from x = 10 is probed at x = 19.
    while (top > 0 && drawn(middle, top - 1))
      --top;
    centres.emplace_back(middle, (top + edge) / 2);
  }
  return centres;
}

} // namespace hosttest
