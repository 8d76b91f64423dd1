#include "iplug/HelperWebView.h"

#include "iplug/WebViewHelperProtocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace iplug {

namespace protocol = webview_helper;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Appends `text` as a JSON string. Texts that are not valid UTF-8 travel
// with the bad bytes replaced. The JSON library checks every byte as UTF-8,
// which for the page document, half a megabyte of ASCII, holds the host's
// UI thread for milliseconds; ASCII takes one plain pass here.
void AppendJsonString(std::string& line, std::string_view text)
{
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
  {
    line += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  line += '"';
  size_t plainFrom = 0;
  for (size_t i = 0; i < text.size(); ++i)
  {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    line.append(text, plainFrom, i - plainFrom);
    if (c == '"' || c == '\\')
      line += '\\';
    else
    {
      line += "\\u00";
      line += kHexDigits[c >> 4];
      c = kHexDigits[c & 15];
    }
    line += char(c);
    plainFrom = i + 1;
  }
  line.append(text, plainFrom);
  line += '"';
}

} // namespace

void HelperWebView::Send(const char* word, std::string_view text)
{
  std::string line;
  line.reserve(text.size() + 32);
  line = word;
  line += ' ';
  AppendJsonString(line, text);
  mHelper.SendLine(line);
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
