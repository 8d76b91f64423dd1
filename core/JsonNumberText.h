#pragma once
#include <optional>
#include <string_view>

namespace tavrel {

// Numbers of a JSON text, read as the JSON library reads them. `text` is one
// number as JSON's grammar writes it; its length does not matter.

// False when the library refuses the number because a double cannot hold it.
bool JsonNumberFitsInDouble(std::string_view text);

// The number as the library stores it and hands it out as a double (an
// integer that fits in 64 bits is converted from that integer, so "-0" is
// +0.0), or nothing when the library refuses it.
std::optional<double> JsonNumberValue(std::string_view text);

} // namespace tavrel
