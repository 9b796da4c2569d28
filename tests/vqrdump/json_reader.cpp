// The JSON reader of json_reader.h.
#include "vqrdump/json_reader.h"

namespace json_test {

// Parses one JSON text by recursive descent into a tree of Value and throws std::runtime_error at
// the first breach of the grammar. document() calls value(), which picks the branch by the next
// byte and calls itself for the contents of objects and arrays. The methods share the cursor `at`,
// the index of the next unread byte, and each leaves it just behind what it consumed. Strings are
// kept as code points, which bytes() and utf8() turn back into bytes in two different ways. The
// reader holds only a reference to the text, which must outlive it.
std::string Value::bytes() const {
  std::string out;
  for (char32_t c : text) {
    if (c > 0xFF) throw std::runtime_error("not a byte string");
    out += static_cast<char>(c);
  }
  return out;
}

// Encodes each code point in one to four bytes: U+0394 gives CE (C0 | 0E) and 94 (80 | 14). Text
// from Reader has no surrogates and nothing above U+10FFFF, so four bytes are enough.
std::string Value::utf8() const {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

Value Reader::document() {
  Value v = value();
  space();
  // Without this check a valid value followed by other text would pass.
  if (at != s.size()) fail("text after the value");
  return v;
}

void Reader::space() {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\t' || s[at] == '\r')) ++at;
}

// White space is skipped even when the character does not match, so after a false result the
// cursor is on the next token.
bool Reader::take(char c) {
  space();
  if (at < s.size() && s[at] == c) return ++at, true;
  return false;
}

void Reader::expect(char c) {
  if (!take(c)) fail(std::string("expected ") + c);
}

// Skips no white space first, because stringValue() also uses it inside a string, where a space
// counts. It moves the cursor only on a full match.
bool Reader::word(const char* w) {
  const std::string text(w);
  if (s.compare(at, text.size(), text) != 0) return false;
  at += text.size();
  return true;
}

Value Reader::value() {
  space();
  if (at >= s.size()) fail("no value");
  // A new Value is already null, so the branch for that word has nothing to set.
  Value v;
  const char c = s[at];
  if (c == '{') {
    v.kind = Value::object;
    ++at;
    // The empty object returns here because the loop demands a key on each pass; that is also why
    // a comma before the closing brace fails.
    if (take('}')) return v;
    do {
      space();
      const std::string key = stringValue().utf8();
      expect(':');
      // The map could hold only one of two equal keys, so a repeated one is an error here. The
      // keys are also listed separately, as the map sorts them and loses their order.
      if (v.members.count(key)) fail("repeated key " + key);
      v.keys.push_back(key);
      v.members[key] = value();
    } while (take(','));
    expect('}');
  } else if (c == '[') {
    v.kind = Value::array;
    ++at;
    if (take(']')) return v;
    do v.items.push_back(value());
    while (take(','));
    expect(']');
  } else if (c == '"') {
    v = stringValue();
  } else if (word("null")) {
  } else if (word("true")) {
    v.kind = Value::boolean, v.flag = true;
  } else if (word("false")) {
    v.kind = Value::boolean;
  } else {
    v = numberValue();
  }
  return v;
}

Value Reader::numberValue() {
  const std::size_t start = at;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == from) fail("digits expected");
  };
  if (s[at] == '-') ++at;
  // A leading zero must stand alone: in 01 the number ends after the 0, and the 1 then fails as
  // unexpected text in the caller.
  if (at < s.size() && s[at] == '0')
    ++at;
  else
    digits();
  if (at < s.size() && s[at] == '.') ++at, digits();
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    digits();
  }
  Value v;
  v.kind = Value::number;
  v.numberText = s.substr(start, at - start);
  v.numberValue = std::strtod(v.numberText.c_str(), nullptr);
  return v;
}

unsigned Reader::hex4() {
  // Checked once for all four digits, so the loop can read without testing the end again.
  if (at + 4 > s.size()) fail("short escape");
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const char h = s[at++];
    value *= 16;
    if (h >= '0' && h <= '9')
      value += static_cast<unsigned>(h - '0');
    else if (h >= 'a' && h <= 'f')
      value += static_cast<unsigned>(h - 'a' + 10);
    else if (h >= 'A' && h <= 'F')
      value += static_cast<unsigned>(h - 'A' + 10);
    else
      fail("bad escape");
  }
  return value;
}

char32_t Reader::utf8Char() {
  const unsigned char lead = static_cast<unsigned char>(s[at++]);
  if (lead < 0x80) return lead;
  int more;
  char32_t c;
  // Leads C0 and C1 could only encode ASCII in two bytes, and leads from F5 on lie above U+10FFFF,
  // so neither has a branch.
  if (lead >= 0xC2 && lead <= 0xDF)
    more = 1, c = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    more = 2, c = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    more = 3, c = lead & 0x07;
  else
    fail("bad UTF-8");
  for (int i = 0; i < more; ++i) {
    if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) fail("bad UTF-8");
    c = (c << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
  }
  // Refuses what the lead byte alone does not show: E0 80 80 is an overlong form of zero, and ED
  // A0 80 is the surrogate D800. Two-byte forms need no check, as C2 already gives at least 0x80.
  if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (more == 3 && (c < 0x10000 || c > 0x10FFFF)))
    fail("bad UTF-8");
  return c;
}

Value Reader::stringValue() {
  if (at >= s.size() || s[at] != '"') fail("string expected");
  ++at;
  Value v;
  v.kind = Value::string;
  for (;;) {
    if (at >= s.size()) fail("unterminated string");
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c == '"') {
      ++at;
      return v;
    }
    if (c < 0x20) fail("raw control character");
    if (c != '\\') {
      // The cursor must still be on the byte just examined, since utf8Char() reads the lead byte
      // itself.
      v.text += utf8Char();
      continue;
    }
    ++at;
    if (at >= s.size()) fail("short escape");
    const char e = s[at++];
    switch (e) {
      case '"':
        v.text += U'"';
        break;
      case '\\':
        v.text += U'\\';
        break;
      case '/':
        v.text += U'/';
        break;
      case 'b':
        v.text += U'\b';
        break;
      case 'f':
        v.text += U'\f';
        break;
      case 'n':
        v.text += U'\n';
        break;
      case 'r':
        v.text += U'\r';
        break;
      case 't':
        v.text += U'\t';
        break;
      case 'u': {
        char32_t code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (!word("\\u")) fail("lone surrogate");
          const char32_t low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
          // Joins ten bits from each half: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
          fail("lone surrogate");
        }
        v.text += code;
        break;
      }
      default:
        fail("bad escape");
    }
  }
}

}  // namespace json_test
