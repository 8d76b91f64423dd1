#pragma once
// The lines the plug-in and its web-view helper program exchange over two
// pipes. Each line is a word, a blank and an argument; texts travel as JSON
// strings, so a line never holds a line break of its own.
//
// To the helper (its standard input; the helper ends at end of input):
//   script-start <text>   evaluated at the start of every document
//   script-end <text>     evaluated at the end of every document
//   html <text>           shown as a document without a base URL
//   eval <text>           evaluated in the current document, not waited for
//   bounds <x> <y> <w> <h>
//   page-ready            the page-load sequence has run: the page is shown
//                         once it has drawn what that sequence sent
// From the helper (its standard output):
//   message <JSON>        one message the page posted, as JSON text
//   loaded <0 or 1>       a navigation completed, 1 when it succeeded
//   failed <text>         why the helper cannot show the page; it then ends
//   window-gone           the window the page lived in went away, and the
//                         page with it: the helper then ends, which is no
//                         fault of its own
namespace iplug::webview_helper {

inline constexpr const char* kScriptAtStart = "script-start";
inline constexpr const char* kScriptAtEnd = "script-end";
inline constexpr const char* kHtml = "html";
inline constexpr const char* kEval = "eval";
inline constexpr const char* kBounds = "bounds";
inline constexpr const char* kPageReady = "page-ready";

inline constexpr const char* kMessage = "message";
inline constexpr const char* kLoaded = "loaded";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kWindowGone = "window-gone";

} // namespace iplug::webview_helper
