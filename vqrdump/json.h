// A small JSON writer: one object, indented two blanks per level, keys in call order.
#ifndef VQR_VQRDUMP_JSON_H
#define VQR_VQRDUMP_JSON_H

#include <string>
#include <utility>
#include <vector>

#include "cli/time_forms.h"
#include "datetime/datetime.h"

namespace vqrdump {

// The JSON string literal of header bytes: as UTF-8 when they are valid UTF-8, otherwise
// every byte as the code point of the same value (U+0000 to U+00FF). asBytes tells
// which, so that a reader can turn the string back into the same bytes.
std::string jsonString(const std::string& bytes, bool& asBytes);

// A double as a JSON number; null for NaN and the infinities, which JSON lacks.
std::string jsonNumber(double value);

class JsonWriter {
 public:
  void beginObject(const char* key = nullptr);
  void endObject();
  void beginArray(const char* key);
  void endArray();

  void number(const char* key, long long value);
  void number(const char* key, double value);
  // A number given as its text (numberText's form); null for "nan", "inf" and "-inf".
  void numeral(const char* key, const std::string& text);
  void null(const char* key);
  // A header string; the keys of strings written byte by byte are collected for
  // byteStrings().
  void text(const char* key, const std::string& bytes);
  // An instant: a string in the native and the iso form, a number in the epoch form;
  // null when undefined.
  void instant(const char* key, const DT::date& when, const cli::InstantForm& form);
  // "byte_strings": the keys of this object's strings given byte by byte.
  void byteStrings();

  // The whole text, ending in a line feed.
  std::string finish() { return text_ + '\n'; }
  // Hands the text so far to a caller that writes it out, and forgets it, so that a long
  // document needs no more memory than its open part: finish() then gives the rest.
  std::string take() { return std::exchange(text_, std::string()); }
  // The bytes of text held.
  std::size_t size() const { return text_.size(); }

 private:
  void key(const char* name);
  void raw(const char* name, const std::string& literal);

  std::string text_;
  std::vector<bool> hasMembers_;  // per open object or array
  std::vector<std::vector<std::string>> byteKeys_;
};

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_JSON_H
