// A strict JSON reader for the tests: what vqrdump --json prints must parse here and
// give back the values it stands for.
#ifndef VQR_TESTS_VQRDUMP_JSON_READER_H
#define VQR_TESTS_VQRDUMP_JSON_READER_H

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace json_test {

struct Value {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool flag = false;
  double numberValue = 0;
  std::string numberText;         // the literal as written
  std::u32string text;            // a string's code points
  std::vector<Value> items;       // an array's values
  std::vector<std::string> keys;  // an object's keys in order
  std::map<std::string, Value> members;

  const Value& operator[](const std::string& key) const {
    auto found = members.find(key);
    if (kind != object || found == members.end()) throw std::runtime_error("no member " + key);
    return found->second;
  }
  const Value& operator[](std::size_t i) const { return items.at(i); }
  bool isNull() const { return kind == null; }
  // A string's code points, each below 256, as the bytes they stand for.
  std::string bytes() const;
  // A string as UTF-8.
  std::string utf8() const;
};

class Reader {
 public:
  explicit Reader(const std::string& text) : s(text) {}

  // The one value of the whole text; throws on anything JSON does not allow.
  Value document();

 private:
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("JSON: " + why + " at byte " + std::to_string(at));
  }
  void space();
  bool take(char c);
  void expect(char c);
  bool word(const char* w);

  Value value();

  Value numberValue();

  unsigned hex4();

  // One UTF-8 sequence of the raw text, strictly.
  char32_t utf8Char();

  Value stringValue();

  const std::string& s;
  std::size_t at = 0;
};

inline Value parse(const std::string& text) { return Reader(text).document(); }

}  // namespace json_test

#endif  // VQR_TESTS_VQRDUMP_JSON_READER_H
