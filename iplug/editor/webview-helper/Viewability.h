#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <vector>

// Whether a window of another program (the host's window that holds the
// page) can be seen: it and every window above it are mapped. A host that
// hides its editor window, and a window manager that minimises it, unmap
// the top of that chain; X tells nobody below that it stopped being
// viewable, so each window of the chain is watched for being mapped,
// unmapped and reparented, on the toolkit's own connection.
class Viewability
{
public:
  // `onChange` is called with the new state whenever it changes.
  Viewability(GdkDisplay* display, unsigned long window, std::function<void(bool)> onChange);
  ~Viewability();
  Viewability(const Viewability&) = delete;
  Viewability& operator=(const Viewability&) = delete;

  bool Viewable() const { return mViewable; }

private:
  static GdkFilterReturn OnEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void WatchChain();
  void Check();

  GdkDisplay* mDisplay;
  unsigned long mWindow;
  std::function<void(bool)> mOnChange;
  std::vector<unsigned long> mChain;
  bool mViewable = true;
};
