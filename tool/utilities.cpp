#include "tool/utilities.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>

namespace {

// Standard formatted extraction in the C locale. The value starts at 0 so that a text
// holding only white space, where the extraction converts nothing, also gives 0.
template <class T>
T leadingNumber(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value = 0;
  in >> value;
  return value;
}

}  // namespace

float str2flo(std::string text) { return leadingNumber<float>(text); }

double str2double(std::string text) { return leadingNumber<double>(text); }

std::string to_dt_vqr(std::string date, std::string time) {
  // The separators of the date (characters 2 and 5) are not looked at.
  return date.substr(3, 2) + "." + date.substr(0, 2) + "." + date.substr(6, 4) + " " +
         time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4);
}

bool FileExists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

void FE(bool exists) {
  std::cout << (exists ? "Plik istnieje" : "Czas jest niepoprawny") << std::endl;
}

std::string ngsm(int year, int month, int day) {
  if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31) {
    std::cerr << "Bledny rok, miesiac lub dzien!" << std::endl;
    std::exit(1);
  }
  return NTS<int>(year) + (month <= 9 ? "0" : "") + NTS<int>(month) + (day <= 9 ? "0" : "") +
         NTS<int>(day) + ".G90";
}

std::vector<std::string> spliter(std::string text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string slash(const char* path) {
  std::string result(path);
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}
