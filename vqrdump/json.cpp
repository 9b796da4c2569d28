/*
 * Appends JSON to one string as the calls come in, with no tree behind it. Each value passes
 * through key(), which places the comma, line break, indentation and name from a stack with one
 * flag per open object or array. A second stack, with one entry per open object, remembers which
 * strings were written byte by byte until byteStrings() lists them. Begin and end calls must pair
 * up, because the end calls pop these stacks unchecked.
 */
#include "vqrdump/json.h"

#include <cmath>
#include <cstdio>

#include "cli/number_text.h"
#include "vqrdump/text_encoding.h"

namespace vqrdump {

std::string jsonString(const std::string& bytes, bool& asBytes) {
  asBytes = !validUtf8(bytes);
  std::string out = "\"";
  for (char ch : asUtf8(bytes)) {
    // A plain char may be signed; bytes from 0x80 up would then be negative and be taken for
    // control characters below.
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += ch;
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + '"';
}

std::string jsonNumber(double value) {
  return std::isfinite(value) ? cli::numberText(value) : "null";
}

void JsonWriter::key(const char* name) {
  // The outermost value has nothing around it, so it gets neither comma nor line break. Inside two
  // open levels a member is indented by four blanks.
  if (!hasMembers_.empty()) {
    if (hasMembers_.back()) text_ += ',';
    hasMembers_.back() = true;
    text_ += '\n';
    text_.append(2 * hasMembers_.size(), ' ');
  }
  if (name) {
    bool unused;
    text_ += jsonString(name, unused) + ": ";
  }
}

void JsonWriter::raw(const char* name, const std::string& literal) {
  key(name);
  text_ += literal;
}

void JsonWriter::beginObject(const char* name) {
  key(name);
  text_ += '{';
  hasMembers_.push_back(false);
  byteKeys_.emplace_back();
}

void JsonWriter::endObject() {
  const bool members = hasMembers_.back();
  hasMembers_.pop_back();
  byteKeys_.pop_back();
  // An empty object stays on one line as {}.
  if (members) {
    text_ += '\n';
    text_.append(2 * hasMembers_.size(), ' ');
  }
  text_ += '}';
}

void JsonWriter::beginArray(const char* name) {
  key(name);
  text_ += '[';
  // Arrays push no entry to byteKeys_, so byteStrings() called after an array still finds the
  // enclosing object's keys.
  hasMembers_.push_back(false);
}

void JsonWriter::endArray() {
  const bool members = hasMembers_.back();
  hasMembers_.pop_back();
  if (members) {
    text_ += '\n';
    text_.append(2 * hasMembers_.size(), ' ');
  }
  text_ += ']';
}

void JsonWriter::number(const char* name, long long value) { raw(name, std::to_string(value)); }

void JsonWriter::number(const char* name, double value) { raw(name, jsonNumber(value)); }

void JsonWriter::numeral(const char* name, const std::string& text) {
  // Looks for i and a only, so an exponent such as 1e-05 remains a number.
  const bool finite = text.find_first_of("ia") == std::string::npos;  // "inf", "nan"
  raw(name, finite ? text : "null");
}

void JsonWriter::null(const char* name) { raw(name, "null"); }

void JsonWriter::text(const char* name, const std::string& bytes) {
  bool asBytes;
  raw(name, jsonString(bytes, asBytes));
  if (asBytes && name && !byteKeys_.empty()) byteKeys_.back().push_back(name);
}

void JsonWriter::instant(const char* name, const DT::date& when, const cli::InstantForm& form) {
  if (!when.good()) return null(name);
  const std::string text = cli::instantText(when, form);
  if (form.form == cli::TimeForm::epoch) return raw(name, text);
  bool unused;
  raw(name, jsonString(text, unused));
}

void JsonWriter::byteStrings() {
  const std::vector<std::string> keys = byteKeys_.back();
  beginArray("byte_strings");
  // Elements have no name, so text() does not collect them in turn.
  for (const std::string& name : keys) text(nullptr, name);
  endArray();
}

}  // namespace vqrdump
