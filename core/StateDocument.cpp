#include "core/StateDocument.h"

#include "core/JsonTokenReader.h"
#include "iplug/IPluginBase.h"

namespace tavrel {

namespace {

// What an entry's "name" says: whether it is a string, and the parameter
// that string names, if any.
struct EntryName
{
  bool isString = false;
  int paramIdx = -1;
};

// Reads a text as a state document, one rule of the document to a function.
// Each rule is handed the first token of one value, reads the value to its
// last token and says whether the value keeps the text a state document. A
// value that does not is still read to its end, because a text that is no
// JSON anywhere in it is told apart from JSON that is no state document.
// Only the few levels that the rules look at are read by calls within
// calls; whatever lies deeper is skipped in one loop, however deep.
class StateDocumentReader
{
public:
  StateDocumentReader(std::string_view text, const iplug::IPluginBase& plugin)
    : mJson(text)
    , mPlugin(plugin)
    , mGiven(size_t(plugin.NParams()))
  {
  }

  StateDocument Read()
  {
    const bool isState = Document(mJson.Next());
    if (mJson.Next() != JsonToken::End)
      return {StateDocument::Kind::NotJson, {}};
    if (!isState)
      return {StateDocument::Kind::OtherJson, {}};
    StateDocument document{StateDocument::Kind::State, std::vector<std::optional<double>>(mGiven.size())};
    for (size_t p = 0; p < mGiven.size(); ++p)
      if (mGiven[p])
        document.values[p] = JsonNumberValue(*mGiven[p]);
    return document;
  }

private:
  // JSON null, or an object whose "params" member, when it has one, is
  // accepted. Of two "params" the later one counts; every other member is
  // skipped.
  bool Document(JsonToken first)
  {
    if (first == JsonToken::Null)
      return true;
    if (first != JsonToken::BeginObject)
      return Refuse(first);
    bool accepted = true;
    ForEachMember([&] {
      if (mJson.StringEquals("params"))
        accepted = Params(mJson.Next());
      else
        Skip(mJson.Next());
    });
    return accepted;
  }

  // Null, an empty object, or an array whose entries are all accepted.
  bool Params(JsonToken first)
  {
    mGiven.assign(mGiven.size(), std::nullopt);
    if (first == JsonToken::Null)
      return true;
    if (first == JsonToken::BeginObject)
    {
      bool empty = true;
      ForEachMember([&] {
        empty = false;
        Skip(mJson.Next());
      });
      return empty;
    }
    if (first != JsonToken::BeginArray)
      return Refuse(first);
    bool accepted = true;
    ForEachElement([&](JsonToken entry) { accepted = Entry(entry) && accepted; });
    return accepted;
  }

  // An object whose "name" is a string. An entry whose name is a
  // parameter's, byte for byte, must have a number as its "value", and gives
  // the parameter that number, over what an earlier entry gave it; any other
  // entry is skipped, its "value" not looked at. Of two members of one name
  // the later one counts; every other member is skipped.
  bool Entry(JsonToken first)
  {
    if (first != JsonToken::BeginObject)
      return Refuse(first);
    EntryName name;
    std::optional<JsonNumber> value;
    ForEachMember([&] {
      if (mJson.StringEquals("name"))
        name = Name(mJson.Next());
      else if (mJson.StringEquals("value"))
        value = Number(mJson.Next());
      else
        Skip(mJson.Next());
    });
    if (!name.isString)
      return false;
    if (name.paramIdx < 0)
      return true;
    if (!value)
      return false;
    mGiven[size_t(name.paramIdx)] = *value;
    return true;
  }

  EntryName Name(JsonToken first)
  {
    if (first != JsonToken::String)
    {
      Skip(first);
      return {};
    }
    for (int p = 0; p < mPlugin.NParams(); ++p)
      if (mJson.StringEquals(mPlugin.GetParam(p)->GetName()))
        return {true, p};
    return {true, -1};
  }

  std::optional<JsonNumber> Number(JsonToken first)
  {
    if (first != JsonToken::Number)
    {
      Skip(first);
      return std::nullopt;
    }
    return mJson.Number();
  }

  // A value that is no part of a state document: read only as JSON.
  bool Refuse(JsonToken first)
  {
    Skip(first);
    return false;
  }

  void Skip(JsonToken first)
  {
    if (first != JsonToken::BeginObject && first != JsonToken::BeginArray)
      return;
    for (size_t depth = 1; depth > 0;)
    {
      switch (mJson.Next())
      {
        case JsonToken::BeginObject:
        case JsonToken::BeginArray:
          ++depth;
          break;
        case JsonToken::EndObject:
        case JsonToken::EndArray:
          --depth;
          break;
        case JsonToken::Error:
          return;
        default:
          break;
      }
    }
  }

  // After '{': `member` for each key, up to the '}'; it reads the key's
  // value. Ends early at an error, which every caller then meets too.
  template <typename Member>
  void ForEachMember(Member member)
  {
    for (JsonToken token = mJson.Next(); token == JsonToken::Key; token = mJson.Next())
      member();
  }

  // After '[': `element` with the first token of each value, up to the ']'.
  template <typename Element>
  void ForEachElement(Element element)
  {
    for (JsonToken token = mJson.Next(); token != JsonToken::EndArray && token != JsonToken::Error; token = mJson.Next())
      element(token);
  }

  JsonTokenReader mJson;
  const iplug::IPluginBase& mPlugin;
  // By parameter index: the number the accepted entries give it last.
  std::vector<std::optional<JsonNumber>> mGiven;
};

} // namespace

StateDocument ReadStateDocument(std::string_view text, const iplug::IPluginBase& plugin)
{
  return StateDocumentReader(text, plugin).Read();
}

} // namespace tavrel
