// The editor's web view on Linux, as a program of its own: the plug-in starts
// it with the X11 window to show the page in, sends it the page and its calls
// on standard input, and reads what the page posts and how its navigations
// ended from standard output (the lines of WebViewHelperProtocol.h). It ends
// at the end of its input, so it never outlives the plug-in, when the window
// it lives in goes away, and on SIGTERM; its standard output ends only once
// the web engine's processes have ended too, and none is left unreaped.
//
// It is a process apart because GTK 3 cannot share a process with the GTK 2
// of some hosts, and because a web engine that fails must not take the host
// with it.
#include "ClickToFocus.h"
#include "Descendants.h"
#include "GuardedCalls.h"
#include "IncomingLines.h"
#include "KeysAfterPress.h"
#include "Viewability.h"
#include "iplug/editor/WebViewHelperProtocol.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace protocol = iplug::webview_helper;

int gReportFd = -1;

// Ends the main loop, after which the page closes.
gboolean Quit(gpointer)
{
  if (gtk_main_level() > 0)
    gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// One report line to the plug-in. When the plug-in is gone, so is the point
// of going on: the page closes as at the end of input.
void Report(const char* word, const std::string& argument)
{
  if (gReportFd < 0)
    return;
  const std::string line = std::string(word) + " " + argument + "\n";
  for (size_t done = 0; done < line.size();)
  {
    const ssize_t n = write(gReportFd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      close(gReportFd);
      gReportFd = -1;
      Quit(nullptr);
      return;
    }
    done += size_t(n);
  }
}

struct Helper
{
  GtkWidget* plug = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* scripts = nullptr;
  // Calls made while a document loads are dropped: the page-load sequence
  // that follows a completed navigation sends everything again.
  bool loading = false;
  bool navigationFailed = false;
  std::unique_ptr<ClickToFocus> focus;
  std::unique_ptr<KeysAfterPress> keys;
  // The page shows in the host's window only once it holds the plug-in's
  // values. Until then the plug is mapped, so that the engine lays the page
  // out and paints it, but lies outside the host's window.
  bool pageShown = false;
  // The plug-in said the page-load sequence has run.
  bool pageReady = false;
  int x = 0;
  int y = 0;
  // While the host's window cannot be seen the view is hidden, and the
  // engine stops painting the page and throttles its timers as it does for
  // a hidden tab; the page's scripts still run every call, in order.
  std::unique_ptr<Viewability> viewability;
};

Helper gHelper;

void AddScript(const std::string& text, WebKitUserScriptInjectionTime when)
{
  WebKitUserScript* script =
    webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(gHelper.scripts, script);
  webkit_user_script_unref(script);
}

// Far enough left and up that no part of the page is inside the host's
// window, within X's coordinates.
constexpr int kOutOfSight = -30000;

void PlacePlug(int width, int height)
{
  GdkWindow* window = gtk_widget_get_window(gHelper.plug);
  if (!window)
    return;
  if (width <= 0 || height <= 0)
  {
    width = gdk_window_get_width(window);
    height = gdk_window_get_height(window);
  }
  if (gHelper.pageShown)
    gdk_window_move_resize(window, gHelper.x, gHelper.y, width, height);
  else
    gdk_window_move_resize(window, kOutOfSight, kOutOfSight, width, height);
}

void SetBounds(const std::string& argument)
{
  int x = 0, y = 0, width = 0, height = 0;
  if (std::sscanf(argument.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4 || width <= 0 || height <= 0)
    return;
  gHelper.x = x;
  gHelper.y = y;
  gtk_widget_set_size_request(GTK_WIDGET(gHelper.view), width, height);
  gtk_window_resize(GTK_WINDOW(gHelper.plug), width, height);
  PlacePlug(width, height);
}

void OnFrameWithValuesDrawn(GObject* view, GAsyncResult* result, gpointer)
{
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  if (!gHelper.plug)
    return;
  gHelper.pageShown = true;
  PlacePlug(0, 0);
}

// Everything the page-load sequence sent has been handed to the engine. The
// page is shown once it has drawn itself with those values at rest: after
// the transitions they started (a switch sliding on) have ended, and two
// frames of its own later, the first of them on its way to this process.
// The transitions are looked for once the page has drawn a frame, since a
// page loaded where nobody can see it starts them only then. This runs
// apart from the page's scripts, which see none of it.
void ShowPageWithItsValues()
{
  if (gHelper.pageReady)
    return;
  gHelper.pageReady = true;
  static constexpr char kDrawnAtRest[] =
    "function frames(n){return new Promise(function(drawn){(function next(){"
    "if(n--<=0)drawn();else requestAnimationFrame(next)})()})}"
    "await frames(1);"
    "await Promise.all(document.getAnimations()"
    ".filter(function(a){return a.effect&&isFinite(a.effect.getComputedTiming().endTime)})"
    ".map(function(a){return a.finished.catch(function(){})}));"
    "await frames(2);";
  webkit_web_view_call_async_javascript_function(gHelper.view, kDrawnAtRest, -1, nullptr, nullptr, "helper",
                                                 nullptr, OnFrameWithValuesDrawn, nullptr);
}

void Evaluate(std::vector<std::string>& calls)
{
  if (calls.empty())
    return;
  if (!gHelper.loading)
  {
    const std::string script = GuardedCalls(calls);
    webkit_web_view_evaluate_javascript(gHelper.view, script.data(), gssize(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  calls.clear();
}

void RunCommand(const std::string& word, const std::string& argument)
{
  if (word == protocol::kBounds)
  {
    SetBounds(argument);
    return;
  }
  if (word == protocol::kPageReady)
  {
    ShowPageWithItsValues();
    return;
  }

  const nlohmann::json text = nlohmann::json::parse(argument, nullptr, false);
  if (!text.is_string())
    return;
  const std::string& value = text.get_ref<const std::string&>();
  if (word == protocol::kScriptAtStart)
    AddScript(value, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  else if (word == protocol::kScriptAtEnd)
    AddScript(value, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  else if (word == protocol::kHtml)
  {
    gHelper.loading = true;
    webkit_web_view_load_html(gHelper.view, value.c_str(), nullptr);
  }
}

// Page calls that arrive together are evaluated together, in one round trip
// to the web engine, in their order and each on its own.
void RunCommands(const std::vector<std::string>& lines)
{
  std::vector<std::string> calls;
  for (const std::string& line : lines)
  {
    if (!gHelper.view)
      return;
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == protocol::kEval)
    {
      const nlohmann::json text = nlohmann::json::parse(argument, nullptr, false);
      if (text.is_string())
        calls.push_back(text.get<std::string>());
      continue;
    }
    Evaluate(calls);
    RunCommand(word, argument);
  }
  if (gHelper.view)
    Evaluate(calls);
}

// While nobody can see the page, its calls are evaluated in batches now and
// then rather than as they come; once it can be seen again, everything held
// back is evaluated before the page paints.
void ShowViewWhileViewable(bool viewable)
{
  if (!gHelper.view)
    return;
  incoming_lines::SetPatient(!viewable);
  // Unmapped, not hidden: it keeps its size, so the page is not laid out
  // anew for a view of no size, which can leave it scrolled.
  gtk_widget_set_child_visible(GTK_WIDGET(gHelper.view), viewable);
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* json = jsc_value_to_json(value, 0);
  if (json)
    Report(protocol::kMessage, json);
  g_free(json);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer)
{
  gHelper.navigationFailed = true;
  return FALSE;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer)
{
  if (event == WEBKIT_LOAD_STARTED)
  {
    gHelper.loading = true;
    gHelper.navigationFailed = false;
  }
  else if (event == WEBKIT_LOAD_FINISHED)
  {
    gHelper.loading = false;
    Report(protocol::kLoaded, gHelper.navigationFailed ? "0" : "1");
  }
}

// The host destroyed the window the page lives in, and the plug's windows
// with it: the page ends as at the end of input, and the plug-in hears that
// this is no fault. Left to itself the toolkit would destroy the plug at
// once; that waits for ClosePage.
gboolean OnPlugWindowGone(GtkWidget*, GdkEvent*, gpointer)
{
  Report(protocol::kWindowGone, "");
  Quit(nullptr);
  return TRUE;
}

// Without a view and with its context gone, the web engine ends its web and
// network processes.
void ClosePage()
{
  gHelper.viewability.reset();
  gHelper.keys.reset();
  gHelper.focus.reset();
  gtk_widget_destroy(gHelper.plug);
  gHelper.plug = nullptr;
  gHelper.view = nullptr;
  g_object_unref(gHelper.scripts);
  g_object_unref(gHelper.context);
}

std::string JsonText(const char* text) { return nlohmann::json(text).dump(); }

} // namespace

int main(int argc, char** argv)
{
  // Reports go out on what was standard output; whatever a library prints
  // there goes to standard error instead.
  gReportFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  signal(SIGPIPE, SIG_IGN);
  AdoptOrphanedDescendants();

  char* end = nullptr;
  const unsigned long parent = argc == 2 ? std::strtoul(argv[1], &end, 10) : 0;
  if (parent == 0 || *end != '\0')
  {
    Report(protocol::kFailed, JsonText("usage: the parent X11 window id"));
    return 2;
  }

  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr))
  {
    Report(protocol::kFailed, JsonText("no X display to show the page on"));
    return 1;
  }
  // Ends like the end of input, closing the page and reaping what it started.
  g_unix_signal_add(SIGTERM, Quit, nullptr);
  // The host may destroy the window the page lives in at any moment, and the
  // toolkit may ask something of the plug's windows (a cursor, a property)
  // after they went with it and before it hears of it. The toolkit ends the
  // program on any X error it was not told to expect, and those errors come
  // whenever they like, so none is unexpected here: the page ends quietly
  // once the toolkit hears its window went. The trap stays for the program's
  // life; the traps of the toolkit's own, pushed over it, still take their
  // errors.
  gdk_x11_display_error_trap_push(gdk_display_get_default());

  gHelper.scripts = webkit_user_content_manager_new();
  g_signal_connect(gHelper.scripts, "script-message-received::callback", G_CALLBACK(OnScriptMessage), nullptr);
  webkit_user_content_manager_register_script_message_handler(gHelper.scripts, "callback");
  // A context of our own rather than the shared one, which lives as long as
  // the process and keeps its network process running.
  gHelper.context = webkit_web_context_new();
  gHelper.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gHelper.context,
                                              "user-content-manager", gHelper.scripts, nullptr));
  // The page is a small panel that mostly stands still. Painted without the
  // GPU it shows sooner: the web process sets up no GL, and where GL is done
  // in software, as on a virtual display, the composited path takes about a
  // second longer to show the first frame.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(gHelper.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(gHelper.view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(gHelper.view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);

  gHelper.plug = gtk_plug_new(Window(parent));
  g_signal_connect(gHelper.plug, "destroy-event", G_CALLBACK(OnPlugWindowGone), nullptr);
  gtk_container_add(GTK_CONTAINER(gHelper.plug), GTK_WIDGET(gHelper.view));
  gtk_widget_show_all(gHelper.plug);
  PlacePlug(0, 0);
  // An XEmbed embedder maps the plug itself; the plain windows most hosts
  // hand over do not, so the plug maps itself.
  GdkWindow* plugWindow = gtk_widget_get_window(gHelper.plug);
  XMapWindow(GDK_WINDOW_XDISPLAY(plugWindow), GDK_WINDOW_XID(plugWindow));
  gHelper.focus = std::make_unique<ClickToFocus>(GTK_PLUG(gHelper.plug));
  gHelper.keys = std::make_unique<KeysAfterPress>(gHelper.plug, gHelper.view, gHelper.scripts);
  gHelper.viewability =
    std::make_unique<Viewability>(gdk_window_get_display(plugWindow), parent, ShowViewWhileViewable);

  // Page calls wait while nobody can see the page; loading it does not.
  incoming_lines::StartReading(STDIN_FILENO, RunCommands, [] { Quit(nullptr); },
                               [](const std::string& line) { return line.rfind(protocol::kEval, 0) == 0; });
  gtk_main();
  ClosePage();
  // The plug-in waits for the end of our output, which comes when we end,
  // for at most two seconds before it kills us: the web engine's processes
  // have most of that to end by themselves, and are killed well before.
  EndEveryChild(std::chrono::milliseconds(800), std::chrono::milliseconds(400));
  return 0;
}
