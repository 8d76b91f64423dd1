#include "KeysAfterPress.h"

namespace {

// The helper's own script world, apart from the page's.
constexpr char kWorld[] = "helper";
constexpr char kPressReached[] = "pressReached";
// Tells of every press a user gave, before the page's own listeners hear of
// it.
constexpr char kListener[] = "window.addEventListener('mousedown', function(event) {"
                             "if (event.isTrusted) window.webkit.messageHandlers.pressReached.postMessage(0);"
                             "}, true);";
// Long enough for a busy engine; a page that has not taken a press by then
// takes no keys either.
constexpr guint kPatienceMs = 2000;

} // namespace

KeysAfterPress::KeysAfterPress(GtkWidget* plug, WebKitWebView* view, WebKitUserContentManager* scripts)
  : mPlug(plug)
  , mView(view)
  , mScripts(scripts)
{
  WebKitUserScript* listener =
    webkit_user_script_new_for_world(kListener, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(mScripts, listener);
  webkit_user_script_unref(listener);
  webkit_user_content_manager_register_script_message_handler_in_world(mScripts, kPressReached, kWorld);
  g_signal_connect(mScripts, "script-message-received::pressReached", G_CALLBACK(OnPressReachedPage), this);
  g_signal_connect(mView, "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(mPlug, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(mPlug, "key-release-event", G_CALLBACK(OnKey), this);
}

KeysAfterPress::~KeysAfterPress()
{
  g_signal_handlers_disconnect_by_data(mPlug, this);
  g_signal_handlers_disconnect_by_data(mView, this);
  g_signal_handlers_disconnect_by_data(mScripts, this);
  if (mPatience)
    g_source_remove(mPatience);
  for (GdkEvent* key : mWaitingKeys)
    gdk_event_free(key);
}

// Runs before the view hands the press to the engine.
gboolean KeysAfterPress::OnPress(GtkWidget*, GdkEventButton* event, gpointer self)
{
  auto& keys = *static_cast<KeysAfterPress*>(self);
  if (event->type != GDK_BUTTON_PRESS || event->button < 1 || event->button > 3)
    return FALSE;
  ++keys.mPressesOnTheirWay;
  if (!keys.mPatience)
    keys.mPatience = g_timeout_add(kPatienceMs, OnPatienceOver, self);
  return FALSE;
}

gboolean KeysAfterPress::OnKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
  auto& keys = *static_cast<KeysAfterPress*>(self);
  if (keys.mPressesOnTheirWay == 0)
    return FALSE;
  keys.mWaitingKeys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return TRUE;
}

void KeysAfterPress::OnPressReachedPage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self)
{
  auto& keys = *static_cast<KeysAfterPress*>(self);
  if (keys.mPressesOnTheirWay > 0 && --keys.mPressesOnTheirWay == 0)
    keys.LetKeysGo();
}

gboolean KeysAfterPress::OnPatienceOver(gpointer self)
{
  auto& keys = *static_cast<KeysAfterPress*>(self);
  keys.mPatience = 0;
  keys.mPressesOnTheirWay = 0;
  keys.LetKeysGo();
  return G_SOURCE_REMOVE;
}

// Each key goes the way it would have gone had it just come; the page now
// has every press before it.
void KeysAfterPress::LetKeysGo()
{
  if (mPatience)
    g_source_remove(mPatience);
  mPatience = 0;
  std::vector<GdkEvent*> waiting;
  waiting.swap(mWaitingKeys);
  for (GdkEvent* key : waiting)
  {
    gtk_main_do_event(key);
    gdk_event_free(key);
  }
}
