/*
 * Turns messages from the web page into plug-in actions: each payload is read as text, then the
 * message tag picks a handler for preset loading, saving, UI mode or editor resize. After a save
 * the user preset list is resent so the page shows the new name. Unknown tags are ignored, and
 * every message reports itself as handled.
 */
#include "core/TavrelT510.h"
#include "iplug/editor/JsonRead.h"
#include "ui/PageDocuments.h"
#include "ui/PageTags.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrel {

using nlohmann::json;

namespace {

// The payload read as text: up to its first zero byte, never beyond its size.
std::string PayloadText(int dataSize, const void* data)
{
  const char* bytes = static_cast<const char*>(data);
  // A zero or negative size gives empty text without touching data.
  return dataSize > 0 ? std::string(bytes, strnlen(bytes, size_t(dataSize))) : std::string();
}

void LoadFactoryPreset(TavrelT510& plugin, const std::string& name)
{
  // "Empty" resets parameters to defaults and pushes them to the page, as a recall would.
  if (name == "Empty")
  {
    plugin.DefaultParamValues();
    plugin.OnParamReset(iplug::kPresetRecall);
    plugin.SendAllParameterValues();
  }
  else
  {
    plugin.RecallPreset(name.c_str());
  }
}

// The UI mode arrives as digits in a string, read as atoi reads them (a
// value beyond int saturates).
void SetUiMode(TavrelT510& plugin, const std::string& text)
{
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object())
    return;
  const auto dark = doc.find("dark");
  if (dark == doc.end() || !dark->is_string())
    return;
  const long mode = std::strtol(dark->get_ref<const std::string&>().c_str(), nullptr, 10);
  // strtol returns long, so "99999999999" clamps to INT_MAX where long is wider than int.
  plugin.darkMode = int(mode < INT_MIN ? INT_MIN : mode > INT_MAX ? INT_MAX : mode);
  plugin.WritePreferences(plugin.darkMode);
}

void ResizeEditor(TavrelT510& plugin, const std::string& text)
{
  const json doc = json::parse(text, nullptr, false);
  const std::optional<int> height = iplug::JsonIntAt(doc, "y");
  const std::optional<int> width = iplug::JsonIntAt(doc, "x");
  // Both integers are needed; a missing or non-integer one drops the request.
  if (width && height)
    plugin.ResizeEditorFromPage(*width, *height);
}

} // namespace

bool TavrelT510::HandlePageMessage(int msgTag, int, int dataSize, const void* data)
{
  const std::string text = PayloadText(dataSize, data);
  switch (msgTag)
  {
    case kMsgTagLoadFactoryPreset:
      LoadFactoryPreset(*this, text);
      break;
    case kMsgTagLoadUserPreset:
      LoadUserPreset(text);
      break;
    case kMsgTagSaveUserPreset:
      SaveUserPreset(text);
      SendUserPresetList(*this);
      break;
    case kMsgTagUiMode:
      SetUiMode(*this, text);
      break;
    case kMsgTagResizeEditor:
      ResizeEditor(*this, text);
      break;
    default:
      break;
  }
  return true;
}

} // namespace tavrel
