#include "iplug/HelperWebView.h"

#include "iplug/WebViewHelperProtocol.h"

#include <nlohmann/json.hpp>

namespace iplug {

namespace protocol = webview_helper;

// Texts that are not valid UTF-8 travel with the bad bytes replaced.
void HelperWebView::Send(const char* word, const std::string& text)
{
  mHelper.SendLine(std::string(word) + " " +
                   nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void HelperWebView::AddScriptToEveryDocument(const std::string& script, ScriptTime when)
{
  Send(when == ScriptTime::DocumentStart ? protocol::kScriptAtStart : protocol::kScriptAtEnd, script);
}

void HelperWebView::LoadHTML(const char* html) { Send(protocol::kHtml, html); }

void HelperWebView::EvaluateJavaScript(const std::string& script) { Send(protocol::kEval, script); }

void HelperWebView::SetBounds(int x, int y, int width, int height)
{
  mHelper.SendLine(std::string(protocol::kBounds) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(width) + " " + std::to_string(height));
}

} // namespace iplug
