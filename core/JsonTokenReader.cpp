/*
 * Reads a JSON text one token at a time. Next dispatches on mState, which records what the grammar
 * allows next, while mOpen is a stack of the open containers, true for an object and false for an
 * array. Strings are checked and decoded as they are scanned: only the first kKeptBytes decoded
 * bytes are stored, while mStringLength counts them all, so StringEquals can match short keys.
 * Numbers are split into JsonNumber parts and refused when a double cannot hold them. After any
 * Fail, every later Next returns Error.
 */
#include "core/JsonTokenReader.h"

#include <cstring>

namespace tavrel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct ByteRange
{
  uint8_t low, high;
};

} // namespace

JsonTokenReader::JsonTokenReader(std::string_view text)
  : mText(text)
{
  // The library skips a byte-order mark, and takes a text that begins like
  // one but is not as an error.
  if (!mText.empty() && uint8_t(mText[0]) == 0xEF)
  {
    if (mText.substr(0, 3) == "\xEF\xBB\xBF")
      mPos = 3;
    else
      mState = State::Failed;
  }
}

// Commas are consumed here, and Next recurses once to read the key or value after them, so a comma
// never surfaces as a token.
JsonToken JsonTokenReader::Next()
{
  switch (mState)
  {
    case State::Done:
      return JsonToken::End;
    case State::Failed:
      return JsonToken::Error;
    case State::Value:
      SkipBlanks();
      return ReadValue();
    case State::FirstElement:
      SkipBlanks();
      // An empty array is ']' right after '['. A ']' after a comma reaches ReadValue through
      // State::Value and fails in ScanNumber, so a trailing comma is refused.
      if (!AtEnd() && mText[mPos] == ']')
        return Close();
      return ReadValue();
    case State::FirstMember:
      SkipBlanks();
      if (!AtEnd() && mText[mPos] == '}')
        return Close();
      return ReadKey();
    case State::Member:
      SkipBlanks();
      // A '}' after a comma fails here, because a key must begin with a quotation mark.
      return ReadKey();
    case State::AfterValue:
      SkipBlanks();
      // No open container means the top-level value is complete.
      if (mOpen.empty())
      {
        // The library takes a zero byte between tokens for the end.
        if (!AtEnd() && mText[mPos] != '\0')
          return Fail();
        mState = State::Done;
        return JsonToken::End;
      }
      if (AtEnd())
        return Fail();
      if (mText[mPos] == ',')
      {
        ++mPos;
        mState = mOpen.back() ? State::Member : State::Value;
        return Next();
      }
      // Only the closer of the innermost container is accepted, so "[1}" fails.
      if (mText[mPos] == (mOpen.back() ? '}' : ']'))
        return Close();
      return Fail();
  }
  return Fail();
}

// Matches only when the whole last string was kept. A string longer than kKeptBytes never equals
// anything, since its length must equal text.size(), which must not exceed kKeptBytes.
bool JsonTokenReader::StringEquals(std::string_view text) const
{
  return mStringLength == text.size() && text.size() <= kKeptBytes && std::memcmp(mKept, text.data(), text.size()) == 0;
}

JsonToken JsonTokenReader::ReadValue()
{
  if (AtEnd())
    return Fail();
  switch (mText[mPos])
  {
    case '{':
      ++mPos;
      mOpen.push_back(true);
      mState = State::FirstMember;
      return JsonToken::BeginObject;
    case '[':
      ++mPos;
      mOpen.push_back(false);
      mState = State::FirstElement;
      return JsonToken::BeginArray;
    case '"':
      if (!ScanString())
        return Fail();
      mState = State::AfterValue;
      return JsonToken::String;
    case 't':
      return Literal("true", JsonToken::Bool);
    case 'f':
      return Literal("false", JsonToken::Bool);
    case 'n':
      return Literal("null", JsonToken::Null);
    default:
      // Any other first byte, '-' and digits included, goes to ScanNumber, which fails on
      // everything that cannot start a number.
      if (!ScanNumber())
        return Fail();
      mState = State::AfterValue;
      return JsonToken::Number;
  }
}

JsonToken JsonTokenReader::ReadKey()
{
  // Keys go through ScanString so their decoded bytes are kept for StringEquals. Blanks may come
  // before the colon.
  if (AtEnd() || mText[mPos] != '"' || !ScanString())
    return Fail();
  SkipBlanks();
  if (AtEnd() || mText[mPos] != ':')
    return Fail();
  ++mPos;
  mState = State::Value;
  return JsonToken::Key;
}

// Callers have already checked that the byte at mPos closes the innermost container.
JsonToken JsonTokenReader::Close()
{
  ++mPos;
  const bool object = mOpen.back();
  mOpen.pop_back();
  mState = State::AfterValue;
  return object ? JsonToken::EndObject : JsonToken::EndArray;
}

JsonToken JsonTokenReader::Fail()
{
  // Failed is sticky: Next returns Error from then on.
  mState = State::Failed;
  return JsonToken::Error;
}

JsonToken JsonTokenReader::Literal(std::string_view word, JsonToken token)
{
  if (mText.substr(mPos, word.size()) != word)
    return Fail();
  mPos += word.size();
  mState = State::AfterValue;
  return token;
}

// From the opening quotation mark to past the closing one.
bool JsonTokenReader::ScanString()
{
  // Reset for each string, keys included, so StringEquals always sees the latest one.
  mStringLength = 0;
  ++mPos;
  while (!AtEnd())
  {
    const auto byte = uint8_t(mText[mPos++]);
    if (byte == '"')
      return true;
    if (byte == '\\')
    {
      if (!ScanEscape())
        return false;
    }
    else if (byte < 0x20)
      return false;
    else if (byte < 0x80)
      Keep(byte);
    else if (!ScanUtf8Sequence(byte))
      return false;
  }
  // The text ended before the closing quotation mark.
  return false;
}

// After the backslash.
bool JsonTokenReader::ScanEscape()
{
  if (AtEnd())
    return false;
  switch (mText[mPos++])
  {
    case '"':
    case '\\':
    case '/':
      Keep(uint8_t(mText[mPos - 1]));
      return true;
    case 'b':
      Keep('\b');
      return true;
    case 'f':
      Keep('\f');
      return true;
    case 'n':
      Keep('\n');
      return true;
    case 'r':
      Keep('\r');
      return true;
    case 't':
      Keep('\t');
      return true;
    case 'u':
      break;
    default:
      return false;
  }

  const int first = ScanHex4();
  // A lone low surrogate is refused. A failed ScanHex4 gives -1 and fails here too.
  if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF))
    return false;
  if (first < 0xD800 || first > 0xDBFF)
  {
    KeepCodePoint(uint32_t(first));
    return true;
  }
  // A high surrogate must be followed by an escaped low one.
  if (mText.substr(mPos, 2) != "\\u")
    return false;
  mPos += 2;
  const int second = ScanHex4();
  if (second < 0xDC00 || second > 0xDFFF)
    return false;
  KeepCodePoint(0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00));
  return true;
}

// The bytes that must follow a lead byte in well-formed UTF-8: no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool JsonTokenReader::ScanUtf8Sequence(uint8_t lead)
{
  static constexpr ByteRange kTail = {0x80, 0xBF};
  ByteRange ranges[3];
  size_t count = 0;
  // Lead bytes 0x80 to 0xC1 and 0xF5 and up match none of these branches and fail.
  if (lead >= 0xC2 && lead <= 0xDF)
    ranges[count++] = kTail;
  else if (lead == 0xE0)
  {
    // 0xE0 requires A0 to BF so that no three-byte form encodes a value below U+0800.
    ranges[count++] = {0xA0, 0xBF};
    ranges[count++] = kTail;
  }
  else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
  {
    ranges[count++] = kTail;
    ranges[count++] = kTail;
  }
  else if (lead == 0xED)
  {
    // 0xED stops at 9F, which keeps out U+D800 to U+DFFF.
    ranges[count++] = {0x80, 0x9F};
    ranges[count++] = kTail;
  }
  else if (lead == 0xF0)
  {
    ranges[count++] = {0x90, 0xBF};
    ranges[count++] = kTail;
    ranges[count++] = kTail;
  }
  else if (lead >= 0xF1 && lead <= 0xF3)
  {
    ranges[count++] = kTail;
    ranges[count++] = kTail;
    ranges[count++] = kTail;
  }
  else if (lead == 0xF4)
  {
    // 0xF4 stops at 8F so nothing goes past U+10FFFF.
    ranges[count++] = {0x80, 0x8F};
    ranges[count++] = kTail;
    ranges[count++] = kTail;
  }
  else
    return false;

  Keep(lead);
  for (size_t i = 0; i < count; ++i)
  {
    if (AtEnd())
      return false;
    const auto byte = uint8_t(mText[mPos++]);
    if (byte < ranges[i].low || byte > ranges[i].high)
      return false;
    Keep(byte);
  }
  return true;
}

// Four hexadecimal digits, either case; -1 when they are not there.
int JsonTokenReader::ScanHex4()
{
  int value = 0;
  for (int i = 0; i < 4; ++i)
  {
    if (AtEnd())
      return -1;
    const char c = mText[mPos++];
    int digit;
    if (IsDigit(c))
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Re-encodes as UTF-8, so an escaped and a raw form of the same character are kept as the same
// bytes: U+00E9 becomes C3 A9.
void JsonTokenReader::KeepCodePoint(uint32_t cp)
{
  if (cp < 0x80)
    Keep(uint8_t(cp));
  else if (cp < 0x800)
  {
    Keep(uint8_t(0xC0 | cp >> 6));
    Keep(uint8_t(0x80 | (cp & 0x3F)));
  }
  else if (cp < 0x10000)
  {
    Keep(uint8_t(0xE0 | cp >> 12));
    Keep(uint8_t(0x80 | (cp >> 6 & 0x3F)));
    Keep(uint8_t(0x80 | (cp & 0x3F)));
  }
  else
  {
    Keep(uint8_t(0xF0 | cp >> 18));
    Keep(uint8_t(0x80 | (cp >> 12 & 0x3F)));
    Keep(uint8_t(0x80 | (cp >> 6 & 0x3F)));
    Keep(uint8_t(0x80 | (cp & 0x3F)));
  }
}

void JsonTokenReader::Keep(uint8_t byte)
{
  // Bytes past the buffer are counted but not stored.
  if (mStringLength < kKeptBytes)
    mKept[mStringLength] = char(byte);
  ++mStringLength;
}

// The number's parts as JSON's grammar has them, each scanned once, and a
// value a double holds.
bool JsonTokenReader::ScanNumber()
{
  const size_t start = mPos;
  // Clears the parts of the previous number so that none of them carries over.
  mNumber = {};
  mNumber.negative = SkipIf('-');
  if (AtEnd() || !IsDigit(mText[mPos]))
    return false;
  // A leading zero is a whole part on its own. In "012", the '1' is then rejected by the
  // AfterValue state.
  if (mText[mPos] == '0')
    mNumber.whole = mText.substr(mPos++, 1);
  else
    mNumber.whole = ScanDigits();
  if (SkipIf('.'))
  {
    mNumber.fraction = ScanDigits();
    if (mNumber.fraction.empty())
      return false;
  }
  if (SkipIf('e') || SkipIf('E'))
  {
    // A '+' excludes a following '-'.
    if (!SkipIf('+'))
      mNumber.negativeExponent = SkipIf('-');
    mNumber.exponent = ScanDigits();
    if (mNumber.exponent.empty())
      return false;
  }
  mNumber.text = mText.substr(start, mPos - start);
  // A well-formed number can still fail here: in 1e400 the lead is 1 + 400 = 401, which is at
  // least 310.
  return JsonNumberFitsInDouble(mNumber);
}

// May return an empty view; the callers for the fraction and the exponent refuse that.
std::string_view JsonTokenReader::ScanDigits()
{
  const size_t first = mPos;
  while (!AtEnd() && IsDigit(mText[mPos]))
    ++mPos;
  return mText.substr(first, mPos - first);
}

bool JsonTokenReader::SkipIf(char c)
{
  if (AtEnd() || mText[mPos] != c)
    return false;
  ++mPos;
  return true;
}

void JsonTokenReader::SkipBlanks()
{
  while (!AtEnd() && IsBlank(mText[mPos]))
    ++mPos;
}

} // namespace tavrel
