/*
 * Each web-view call becomes one flushed line on the given stream. Text arguments are
 * JSON-encoded, so newlines inside a script or page cannot split a command.
 */
#include "LineWebView.h"

#include <nlohmann/json.hpp>

namespace tavrel::bridge {

void WriteLine(std::FILE* out, const std::string& word, const std::string& argument)
{
  const std::string line = word + " " + argument + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  // Flushing at once lets the driver see each line without waiting, even when the stream is a
  // pipe.
  std::fflush(out);
}

std::string JsonString(const std::string& text)
{
  // Indent -1 keeps the output on one line, and invalid UTF-8 is replaced instead of throwing.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every script of a WebView2 view runs as the document is created.
void LineWebView::AddScriptToEveryDocument(const std::string& script, iplug::ScriptTime)
{
  WriteLine(mOut, "script", JsonString(script));
}

void LineWebView::LoadHTML(const char* html)
{
  WriteLine(mOut, "html", JsonString(html));
}

void LineWebView::EvaluateJavaScript(const std::string& script)
{
  WriteLine(mOut, "eval", JsonString(script));
}

void LineWebView::SetBounds(int x, int y, int width, int height)
{
  WriteLine(mOut, "bounds", std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                              std::to_string(height));
}

} // namespace tavrel::bridge
