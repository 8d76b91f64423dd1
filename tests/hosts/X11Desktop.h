#pragma once
#include "X11Window.h"

#include <string>
#include <utility>
#include <vector>

namespace hosttest {

// The windows of other programs on the X display named by $DISPLAY, looked
// at and handled as a user with a window manager would. Windows may vanish
// at any moment; asking about one that has gone gives 0 or an empty answer.
class X11Desktop
{
public:
  X11Desktop();
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The shown top-level window with this title, or 0.
  unsigned long TopLevel(const std::string& title);
  // The titles of the shown top-level windows that have one.
  std::vector<std::string> TopLevelTitles();
  // The first shown window of this size inside `window` (breadth first), or
  // 0; windows placed wholly outside their parent do not count.
  unsigned long InnerWindowOfSize(unsigned long window, int width, int height);
  // Where `inner` lies inside `outer`.
  std::pair<int, int> Offset(unsigned long inner, unsigned long outer);
  editorhost::Screenshot Capture(unsigned long window);
  // What a window manager's close button does: asks the program to close
  // the window.
  void AskToClose(unsigned long window);
  // A click of the mouse's first button at (x, y) inside `window`, through
  // the XTest extension as a user's mouse would give it.
  void Click(unsigned long window, int x, int y);

  // The window that has the X input focus, or 0 for none or the pointer's
  // root.
  unsigned long FocusHolder();
  // Whether `window` is `ancestor` or lies inside it.
  bool Within(unsigned long window, unsigned long ancestor);
  // What a window manager sends a top-level window that is to take the
  // focus itself (WM_TAKE_FOCUS), as when a user raises it.
  void OfferFocus(unsigned long topLevel);
  // The root window, for a picture of the whole screen.
  unsigned long Root();

private:
  _XDisplay* mDisplay = nullptr;
};

} // namespace hosttest
