#pragma once
#include <optional>
#include <string_view>

namespace tavrel {

// One number of a JSON text in the parts that JSON's grammar gives it,
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, as the token reader
// scanned them; the parts are views into the text.
struct JsonNumber
{
  std::string_view text; // the whole number as written
  bool negative = false;
  std::string_view whole;    // "0", or digits without a leading zero
  std::string_view fraction; // the digits after the point; empty without one
  bool negativeExponent = false;
  std::string_view exponent; // the exponent's digits; empty without one
};

// Numbers read as the JSON library reads them, whatever their length.

// False when the library refuses the number because a double cannot hold it.
bool JsonNumberFitsInDouble(const JsonNumber& number);

// The number as the library stores it and hands it out as a double (an
// integer that fits in 64 bits is converted from that integer, so "-0" is
// +0.0), or nothing when the library refuses it.
std::optional<double> JsonNumberValue(const JsonNumber& number);

} // namespace tavrel
