#pragma once
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace iplug {

// Reading numbers from the page's JSON objects. A key that is missing or
// holds another type gives nothing.
inline std::optional<double> JsonNumberAt(const nlohmann::json& object, const char* key)
{
  if (!object.is_object())
    return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number())
    return std::nullopt;
  return it->get<double>();
}

// A number read as an int loses its fraction toward zero, and a boolean
// reads as 0 or 1; a number that no int can hold counts as the wrong type.
inline std::optional<int> JsonIntAt(const nlohmann::json& object, const char* key)
{
  if (object.is_object())
    if (const auto it = object.find(key); it != object.end() && it->is_boolean())
      return it->get<bool>() ? 1 : 0;
  const std::optional<double> number = JsonNumberAt(object, key);
  if (!number)
    return std::nullopt;
  const double whole = std::trunc(*number);
  if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
    return std::nullopt;
  return int(whole);
}

} // namespace iplug
