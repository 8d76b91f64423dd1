#include "core/StateDocument.h"

#include "core/JsonNumberText.h"
#include "core/JsonTokenReader.h"
#include "iplug/IPluginBase.h"

namespace tavrel {

namespace {

// The member of an entry whose value comes next.
enum class EntryMember { Other, Name, Value };

// What one entry of "params" has said so far.
struct Entry
{
  bool nameIsString = false;
  int paramIdx = -1; // the parameter its name names
  bool valueIsNumber = false;
  std::string_view valueText;
};

int ParamNamed(const JsonTokenReader& json, const iplug::IPluginBase& plugin)
{
  for (int p = 0; p < plugin.NParams(); ++p)
    if (json.StringEquals(plugin.GetParam(p)->GetName()))
      return p;
  return -1;
}

bool StartsContainer(JsonToken token) { return token == JsonToken::BeginObject || token == JsonToken::BeginArray; }

} // namespace

// Levels: 0 the document, 1 its members, 2 the entries of "params", 3 the
// members of an entry. Only the "params" member read last decides, so each
// one starts afresh; whatever lies deeper is only checked as JSON.
StateDocument ReadStateDocument(std::string_view text, const iplug::IPluginBase& plugin)
{
  JsonTokenReader json(text);
  bool documentShape = true;
  bool inParams = false;
  bool paramsIsArray = false;
  bool paramsValid = true;
  std::vector<std::optional<std::string_view>> given(size_t(plugin.NParams()));
  bool inEntry = false;
  Entry entry;
  EntryMember member = EntryMember::Other;

  for (int level = 0;;)
  {
    const JsonToken token = json.Next();
    switch (token)
    {
      case JsonToken::Error:
        return {StateDocument::Kind::NotJson, {}};
      case JsonToken::End:
      {
        if (!documentShape || !paramsValid)
          return {StateDocument::Kind::OtherJson, {}};
        StateDocument document{StateDocument::Kind::State, std::vector<std::optional<double>>(given.size())};
        for (size_t p = 0; p < given.size(); ++p)
          if (given[p])
            document.values[p] = JsonNumberValue(*given[p]);
        return document;
      }
      case JsonToken::Key:
        if (level == 1)
        {
          inParams = json.StringEquals("params");
          if (inParams)
          {
            paramsIsArray = false;
            paramsValid = true;
            given.assign(given.size(), std::nullopt);
          }
        }
        else if (level == 2 && inParams && !paramsIsArray)
          paramsValid = false; // "params" is an object with members
        else if (level == 3 && inEntry)
          member = json.StringEquals("name") ? EntryMember::Name
                   : json.StringEquals("value") ? EntryMember::Value
                                                : EntryMember::Other;
        continue;
      case JsonToken::EndObject:
      case JsonToken::EndArray:
        --level;
        if (level == 2 && inEntry)
        {
          inEntry = false;
          if (!entry.nameIsString || (entry.paramIdx >= 0 && !entry.valueIsNumber))
            paramsValid = false;
          else if (entry.paramIdx >= 0)
            given[size_t(entry.paramIdx)] = entry.valueText;
        }
        continue;
      default:
        break;
    }

    // A value starts here.
    if (level == 0)
      documentShape = token == JsonToken::BeginObject || token == JsonToken::Null;
    else if (level == 1 && inParams)
    {
      paramsIsArray = token == JsonToken::BeginArray;
      if (!paramsIsArray && token != JsonToken::BeginObject && token != JsonToken::Null)
        paramsValid = false;
    }
    else if (level == 2 && inParams && paramsIsArray)
    {
      inEntry = token == JsonToken::BeginObject;
      entry = {};
      if (!inEntry)
        paramsValid = false;
    }
    else if (level == 3 && inEntry)
    {
      if (member == EntryMember::Name)
      {
        entry.nameIsString = token == JsonToken::String;
        entry.paramIdx = entry.nameIsString ? ParamNamed(json, plugin) : -1;
      }
      else if (member == EntryMember::Value)
      {
        entry.valueIsNumber = token == JsonToken::Number;
        entry.valueText = json.NumberText();
      }
    }
    if (StartsContainer(token))
      ++level;
  }
}

} // namespace tavrel
