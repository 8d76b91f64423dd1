#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace iplug { class IPluginBase; }

namespace tavrel {

// What the text of a state block holds.
struct StateDocument
{
  enum class Kind
  {
    State,     // a state document; `values` holds what it sets
    OtherJson, // one JSON value, but not a state document
    NotJson,   // not one JSON value
  };
  Kind kind = Kind::NotJson;
  // By parameter index: the value the document gives the parameter last,
  // as it is written (not yet stepped or clamped); none when it names
  // the parameter nowhere.
  std::vector<std::optional<double>> values;
};

// Reads `text` as a state document, the way reading it into a JSON value
// and looking at that would, without building it. A state document is JSON
// null, or an object whose member "params" is missing, null, an empty object
// or an array of entries. Every entry is an object whose "name" is a string;
// when that string is a parameter's name, byte for byte, the entry's "value"
// must be a number. Entries naming no parameter and members of any other
// name are skipped. Of two members of one name in an object the later one
// counts, as the JSON library keeps it; of two entries for one parameter,
// the later one.
StateDocument ReadStateDocument(std::string_view text, const iplug::IPluginBase& plugin);

} // namespace tavrel
