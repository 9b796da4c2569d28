// Small text, number and file-name helpers of the tool. They use only the standard
// library and the operating system's file status call; numbers are read and written in
// the C locale.
#ifndef VQR_TOOL_UTILITIES_H
#define VQR_TOOL_UTILITIES_H

#include <locale>
#include <sstream>
#include <string>
#include <vector>

// The number at the start of text (leading white space skipped, the rest ignored); 0 when
// the text does not begin with a number or holds nothing but white space.
float str2flo(std::string text);
double str2double(std::string text);

// A month-first date ("11/21/2023") and a digits-only time ("123456.250") as one day-first
// text ("21.11.2023 12:34:56.250"). Built from fixed character positions: a date shorter
// than 6 characters or a time shorter than 4 throws std::out_of_range.
std::string to_dt_vqr(std::string date, std::string time);

// Whether the path exists (any kind of file, directories included).
bool FileExists(const std::string& path);

// Prints "Plik istnieje" for true, "Czas jest niepoprawny" for false, each on its own line.
void FE(bool exists);

// The file name YYYYMMDD.G90 of a day; years 1900 to 2100, months 1 to 12, days 1 to 31
// (not checked against the month). Any other date prints an error and ends the process
// with exit status 1.
std::string ngsm(int year, int month, int day);

// The words of text, split at white space.
std::vector<std::string> spliter(std::string text);

// The path with a "/" appended unless it already ends in one.
std::string slash(const char* path);

// The decimal text of a number.
template <class T>
std::string NTS(T value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

#endif  // VQR_TOOL_UTILITIES_H
