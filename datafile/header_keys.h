// Key objects of the header reader: each binds one key name to the variable its value feeds.
//
//   int length = 0;
//   val<int> kLength(length, "length", -1);
//   basic_val* keys[] = {&kLength};
//   std::istringstream in(" length{42}\n[]");
//   ivqr::rdkey(1, keys, in);  // vqr_key::atMarker, length is 42
#ifndef VQR_DATAFILE_HEADER_KEYS_H
#define VQR_DATAFILE_HEADER_KEYS_H

#include <iosfwd>
#include <string>

#include "datetime/datetime.h"

class basic_val {
 public:
  explicit basic_val(const char* key);
  virtual ~basic_val();
  // Reads one value up to the closing character; false when it cannot be read.
  virtual bool set(std::istream& in, char close) = 0;
  // The value's text, "" until a value was read.
  virtual const std::string& get() = 0;

  const std::string& key() const { return name; }
  // Asterisk keys ("comment*") keep their value's text exactly.
  bool isast() const { return !name.empty() && name.back() == '*'; }

 private:
  std::string name;
};

// T is int, double, std::string, DT::time or DT::date.
template <class T>
class val : public basic_val {
 public:
  val(T& target, const char* key, int state) : basic_val(key), target(target), state(state) {}
  bool set(std::istream& in, char close) override;
  const std::string& get() override;

 private:
  T& target;
  int state;  // -1 before reading, 1 after a good value, -2 after a bad one
  std::string text;
};

extern template class val<int>;
extern template class val<double>;
extern template class val<std::string>;
extern template class val<DT::time>;
extern template class val<DT::date>;

// Reads a key's value with '}' as the closing character.
std::istream& operator>>(std::istream& in, basic_val& key);

// Writes a string value so that the string reader reads it back: every '}' doubled.
class wrstr {
 public:
  explicit wrstr(const std::string& text) : text(text) {}
  const std::string& text;
};
std::ostream& operator<<(std::ostream& out, const wrstr& value);

#endif  // VQR_DATAFILE_HEADER_KEYS_H
