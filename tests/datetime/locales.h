// Locales that would show at once any text of the library that depends on a locale.
#ifndef VQR_TESTS_DATETIME_LOCALES_H
#define VQR_TESTS_DATETIME_LOCALES_H

#include <locale>
#include <string>

namespace dt_test {

// Groups every digit with ',' and writes ',' as the decimal point: 2000 would read "2,0,0,0".
class GroupingPunct : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\1"; }
  char do_decimal_point() const override { return ','; }
};

inline std::locale groupingLocale() {
  return std::locale(std::locale::classic(), new GroupingPunct);
}

// Makes the grouping locale the global one for the lifetime of the object.
class GlobalGroupingLocale {
 public:
  GlobalGroupingLocale() : previous_(std::locale::global(groupingLocale())) {}
  ~GlobalGroupingLocale() { std::locale::global(previous_); }
  GlobalGroupingLocale(GlobalGroupingLocale const&) = delete;
  GlobalGroupingLocale& operator=(GlobalGroupingLocale const&) = delete;

 private:
  std::locale previous_;
};

}  // namespace dt_test

#endif  // VQR_TESTS_DATETIME_LOCALES_H
