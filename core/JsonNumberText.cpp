#include "core/JsonNumberText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

namespace tavrel {

namespace {

// Beyond this an exponent changes nothing, whatever the number of digits
// before it: its value is either out of a double's reach or below it.
constexpr int64_t kExponentCap = 1'000'000'000'000'000;

// A text this long is read through a shorter one of the same value, so that
// reading it never costs memory in proportion to its length.
constexpr size_t kLongestReadAsIs = 1000;

// Significant digits kept in the shorter text. Deciding how a decimal
// number rounds to a double never needs more than 767 of them.
constexpr size_t kKeptDigits = 800;

// The exponent's value, held at the cap.
int64_t Exponent(const JsonNumber& number)
{
  int64_t exponent = 0;
  for (const char d : number.exponent)
    exponent = std::min(exponent * 10 + (d - '0'), kExponentCap);
  return number.negativeExponent ? -exponent : exponent;
}

// The number's first significant digit stands for 10^(lead - 1): a value
// that is not zero lies in [10^(lead - 1), 10^lead). Nothing for a zero.
std::optional<int64_t> LeadingPosition(const JsonNumber& number)
{
  if (number.whole != "0")
    return int64_t(number.whole.size()) + Exponent(number);
  const size_t first = number.fraction.find_first_not_of('0');
  if (first == std::string_view::npos)
    return std::nullopt;
  return Exponent(number) - int64_t(first);
}

// The same value as "0.<digits>e<lead>" with the significant digits after
// kKeptDigits cut, and a 1 in their place when any of them was not zero:
// the value stays strictly between the same two neighbours, so it rounds
// to the same double.
std::string ShortText(const JsonNumber& number)
{
  const std::optional<int64_t> lead = LeadingPosition(number);
  if (!lead)
    return number.negative ? "-0.0" : "0.0";

  std::string text = number.negative ? "-0." : "0.";
  size_t kept = 0;
  bool cutNonZero = false;
  bool significant = false;
  for (const std::string_view digits : {number.whole, number.fraction})
  {
    for (const char d : digits)
    {
      significant = significant || d != '0';
      if (!significant)
        continue;
      if (kept < kKeptDigits)
      {
        text += d;
        ++kept;
      }
      else
        cutNonZero = cutNonZero || d != '0';
    }
  }
  if (cutNonZero)
    text += '1';
  // Far past where 801 digits can still make a finite double or one
  // that is not zero.
  constexpr int64_t kReach = 1'000'000;
  return text + "e" + std::to_string(std::clamp(*lead, -kReach, kReach));
}

} // namespace

bool JsonNumberFitsInDouble(const JsonNumber& number)
{
  const std::optional<int64_t> lead = LeadingPosition(number);
  // Below 10^308 every value is finite, from 10^309 on none is; only the
  // decade between needs the reading itself.
  if (!lead || *lead <= 308)
    return true;
  if (*lead >= 310)
    return false;
  return JsonNumberValue(number).has_value();
}

std::optional<double> JsonNumberValue(const JsonNumber& number)
{
  std::string_view text = number.text;
  std::string shortened;
  if (text.size() > kLongestReadAsIs)
  {
    shortened = ShortText(number);
    text = shortened;
  }
  const nlohmann::json read = nlohmann::json::parse(text.data(), text.data() + text.size(), nullptr, false);
  if (!read.is_number())
    return std::nullopt;
  return read.get<double>();
}

} // namespace tavrel
