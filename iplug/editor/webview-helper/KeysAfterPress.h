#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

// Keys typed at once after a mouse press in the page reach the page after
// the press. The web engine takes the view's mouse events and its keys in
// queues of their own: a press waits until the engine has handled the mouse
// event before it, keys wait for nothing. So keys typed at once after a
// click could reach the page before the click did, and miss the field the
// click puts the caret in. Here keys that come to the plug while a press in
// the view has not yet reached the page wait, and go on in their order once
// it has, as a listener in a script world of the helper's own says, which
// the page's scripts do not see; or, should the page not answer, after a
// while.
class KeysAfterPress
{
public:
  // Before the view is shown: the listener comes with the next document.
  KeysAfterPress(GtkWidget* plug, WebKitWebView* view, WebKitUserContentManager* scripts);
  // Lets no key wait any more.
  ~KeysAfterPress();
  KeysAfterPress(const KeysAfterPress&) = delete;
  KeysAfterPress& operator=(const KeysAfterPress&) = delete;

private:
  static gboolean OnPress(GtkWidget* view, GdkEventButton* event, gpointer self);
  static gboolean OnKey(GtkWidget* plug, GdkEventKey* event, gpointer self);
  static void OnPressReachedPage(WebKitUserContentManager* scripts, WebKitJavascriptResult* result, gpointer self);
  static gboolean OnPatienceOver(gpointer self);
  void LetKeysGo();

  GtkWidget* mPlug;
  WebKitWebView* mView;
  WebKitUserContentManager* mScripts;
  // Presses handed to the engine that have not reached the page.
  int mPressesOnTheirWay = 0;
  std::vector<GdkEvent*> mWaitingKeys;
  guint mPatience = 0;
};
