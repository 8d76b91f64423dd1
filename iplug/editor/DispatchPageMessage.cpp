#include "iplug/editor/Base64.h"
#include "iplug/IPluginBase.h"
#include "iplug/editor/JsonRead.h"
#include "iplug/editor/WebViewEditorDelegate.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace iplug {

using nlohmann::json;

void WebViewEditorDelegate::DispatchPageMessage(std::string_view text)
{
  const json message = json::parse(text.begin(), text.end(), nullptr, false);
  if (!message.is_object())
    return;
  const auto kind = message.find("msg");
  if (kind == message.end() || !kind->is_string())
    return;
  const std::string& msg = kind->get_ref<const std::string&>();

  const auto paramIdx = [&]() -> std::optional<int> {
    const std::optional<int> idx = JsonIntAt(message, "paramIdx");
    if (idx && *idx >= 0 && *idx < mPlugin.NParams())
      return idx;
    return std::nullopt;
  };

  if (msg == "SPVFUI")
  {
    const std::optional<double> value = JsonNumberAt(message, "value");
    const std::optional<int> idx = paramIdx();
    if (value && idx)
      SetParameterFromPage(*idx, *value);
  }
  else if (msg == "BPCFUI")
  {
    if (const std::optional<int> idx = paramIdx())
      BeginInformHostOfParamChange(*idx);
  }
  else if (msg == "EPCFUI")
  {
    if (const std::optional<int> idx = paramIdx())
      EndInformHostOfParamChange(*idx);
  }
  else if (msg == "SAMFUI")
  {
    const auto data = message.find("data");
    const std::optional<int> ctrlTag = JsonIntAt(message, "ctrlTag");
    const std::optional<int> msgTag = JsonIntAt(message, "msgTag");
    if (data == message.end() || !data->is_string() || !ctrlTag || !msgTag)
      return;
    // Every "=" at the end of the text leaves a zero byte at the end of the
    // payload, which the handlers rely on to read it as text.
    const std::string& base64 = data->get_ref<const std::string&>();
    std::vector<uint8_t> payload(3 * base64.size() / 4, 0);
    Base64Decode(base64, payload.data(), payload.size());
    HandlePageMessage(*msgTag, *ctrlTag, int(payload.size()), payload.data());
  }
  // "SMMFUI" would carry MIDI from the editor; this framework has no MIDI
  // path, so it ends here like every other kind.
}

void WebViewEditorDelegate::SetParameterFromPage(int paramIdx, double normalizedValue)
{
  SetParameterFromPlugin(paramIdx, normalizedValue);
  mPlugin.HandleUiParameterChange(paramIdx, kUI);
}

} // namespace iplug
