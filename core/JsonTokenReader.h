#pragma once
#include "core/JsonNumberText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavrel {

enum class JsonToken
{
  BeginObject,
  EndObject,
  BeginArray,
  EndArray,
  Key,
  String,
  Number,
  Bool,
  Null,
  End,
  Error,
};

// Reads one JSON text a token at a time, and accepts exactly what the JSON
// library's strict parser accepts: one value with nothing but blanks, tabs,
// carriage returns and line feeds around it (a UTF-8 byte-order mark may
// lead, and a zero byte after it ends the text), no comments, strings of
// well-formed UTF-8 with valid escapes, and numbers that a double can hold.
// Nothing is built on the way: a string keeps only its first decoded bytes,
// a number only where its parts lie in the text, and an open array or
// object one bit, so reading costs time in proportion to the text and
// little memory beyond it, however it is nested.
//
// Next() gives End once the whole text has been read as one value, Error
// at the first byte that cannot continue it; after either it keeps giving
// the same.
class JsonTokenReader
{
public:
  // Decoded bytes of a key or string kept for comparing.
  static constexpr size_t kKeptBytes = 32;

  explicit JsonTokenReader(std::string_view text);

  JsonToken Next();

  // Key or String just read: whether its decoded bytes are exactly `text`.
  bool StringEquals(std::string_view text) const;
  // Number just read: its parts.
  const JsonNumber& Number() const { return mNumber; }

private:
  enum class State
  {
    Value,        // a value must follow
    FirstElement, // after '[': a value or ']'
    FirstMember,  // after '{': a key or '}'
    Member,       // after ',' in an object: a key
    AfterValue,   // ',' or the closing bracket, or the end at the top
    Done,
    Failed,
  };

  JsonToken ReadValue();
  JsonToken ReadKey();
  JsonToken Close();
  JsonToken Fail();
  JsonToken Literal(std::string_view word, JsonToken token);

  bool ScanString();
  bool ScanEscape();
  bool ScanUtf8Sequence(uint8_t lead);
  int ScanHex4();
  void KeepCodePoint(uint32_t codePoint);
  void Keep(uint8_t byte);
  bool ScanNumber();
  std::string_view ScanDigits();
  bool SkipIf(char c);
  void SkipBlanks();
  bool AtEnd() const { return mPos == mText.size(); }

  std::string_view mText;
  size_t mPos = 0;
  State mState = State::Value;
  // One entry per open container: true for an object.
  std::vector<bool> mOpen;
  char mKept[kKeptBytes] = {};
  size_t mStringLength = 0;
  JsonNumber mNumber;
};

} // namespace tavrel
