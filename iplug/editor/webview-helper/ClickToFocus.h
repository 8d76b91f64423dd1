#pragma once
#include "FocusOnPress.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <functional>
#include <memory>

// Xlib stays out of this header.
struct _XDisplay;

// Keyboard focus for a page shown in a host's window. Hosts keep the X
// input focus on a window of their own (GTK hosts on a hidden focus window),
// so keys never reach the page unless it takes the focus itself: a plain
// window, which most hosts hand over, passes on nothing, and an XEmbed
// embedder passes on only what the host does not take first for its own
// shortcuts. Here a click in the page takes it before anything typed after
// the click is delivered (FocusOnPress.h), and a click anywhere else that is
// not ours gives it back to the window that held it, so the host gets its
// keyboard back the moment the user turns to it. Opening the page takes
// nothing. While keys reach the page the plug is told so in the XEmbed
// messages an embedder would send, since a GtkPlug in a plain window learns
// it from nothing else.
class ClickToFocus
{
public:
  explicit ClickToFocus(GtkPlug* plug);
  // Gives the focus back when the page still holds it.
  ~ClickToFocus();
  ClickToFocus(const ClickToFocus&) = delete;
  ClickToFocus& operator=(const ClickToFocus&) = delete;

private:
  static gboolean OnWatchReadable(gint fd, GIOCondition condition, gpointer self);
  void Watch();
  void PressAnywhere(unsigned long time);
  bool HoldsFocus();
  bool KeysReachPlug();
  bool PointerIsOverOurs();
  bool PointerIsOverPlug();
  // Walks down from the root along the windows under the pointer; whether
  // `wanted` holds for one of them.
  bool PointerIsOver(const std::function<bool(unsigned long)>& wanted);
  void GiveBack(const FocusOnPress::Holder& holder, unsigned long time);
  void TellPlug(bool focused);

  GdkDisplay* mDisplay;
  unsigned long mPlugWindow;
  // A connection of its own that hears every button press on the screen
  // and the plug's focus changes, so that its selections cannot disturb
  // the toolkit's own.
  _XDisplay* mWatch = nullptr;
  guint mWatchSource = 0;
  int mInputOpcode = 0;
  std::unique_ptr<FocusOnPress> mPressInPage;
};
