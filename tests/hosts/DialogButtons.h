#pragma once
#include "X11Window.h"

#include <utility>
#include <vector>

namespace hosttest {

// The buttons of a dialog whose buttons draw no windows of their own (GTK 3
// widgets), read from what the dialog shows: they stand in one row along
// its bottom edge, each a box of colours other than the dialog's own
// background. Their centres in the dialog, left to right; none while the
// dialog has not drawn them yet.
std::vector<std::pair<int, int>> ButtonsAlongTheBottom(const editorhost::Screenshot& dialog);

} // namespace hosttest
