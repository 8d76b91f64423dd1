#include "iplug/editor/HelperWebView.h"

#include "iplug/editor/WebViewHelperProtocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace iplug {

namespace protocol = webview_helper;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// How much of a long text is escaped and sent at a time.
constexpr size_t kPieceLength = 65536;

bool IsAscii(std::string_view text)
{
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends ASCII text as it stands inside a JSON string.
void AppendEscapedAscii(std::string& line, std::string_view text)
{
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
}

} // namespace

// `text` goes as a JSON string. Texts that are not valid UTF-8 travel with
// the bad bytes replaced. The JSON library checks every byte as UTF-8,
// which for the page document, half a megabyte of ASCII, holds the host's
// UI thread for milliseconds; ASCII is escaped here in one plain pass, and
// sent a piece at a time rather than copied whole once more.
void HelperWebView::Send(const char* word, std::string_view text)
{
  std::string line = std::string(word) + " ";
  if (!IsAscii(text))
  {
    line += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    mHelper.SendLine(line);
    return;
  }
  line.reserve(std::min(text.size(), kPieceLength) + 64);
  line += '"';
  for (size_t from = 0; from < text.size(); from += kPieceLength)
  {
    AppendEscapedAscii(line, text.substr(from, kPieceLength));
    if (line.size() >= kPieceLength)
    {
      mHelper.Send(line);
      line.clear();
    }
  }
  line += '"';
  mHelper.SendLine(line);
}

void HelperWebView::AddScriptToEveryDocument(const std::string& script, ScriptTime when)
{
  Send(when == ScriptTime::DocumentStart ? protocol::kScriptAtStart : protocol::kScriptAtEnd, script);
}

void HelperWebView::LoadHTML(const char* html) { Send(protocol::kHtml, html); }

void HelperWebView::EvaluateJavaScript(const std::string& script) { Send(protocol::kEval, script); }

// The lines of the calls leave in one write.
void HelperWebView::EvaluateTogether(const std::function<void()>& calls)
{
  mHelper.HoldWrites(true);
  calls();
  mHelper.HoldWrites(false);
}

void HelperWebView::SetBounds(int x, int y, int width, int height)
{
  mHelper.SendLine(std::string(protocol::kBounds) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(width) + " " + std::to_string(height));
}

} // namespace iplug
