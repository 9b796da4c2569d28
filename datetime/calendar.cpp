// The free calendar functions of DT: day numbers, their inverse, days of the year and
// month lengths.
#include "datetime/internal/calendar.h"

#include <cstdint>

#include "datetime/datetime.h"

namespace DT {

using calendar::isLeap;

// Compile-time fixed points of both day-number forms.
static_assert(calendar::dayNumber(1, 3, 0) == 0 && calendar::dayNumberByRamp(1, 3, 0) == 0);
static_assert(calendar::dayNumber(1, 1, 1) == 306 && calendar::dayNumberByRamp(1, 1, 1) == 306);
static_assert(calendar::dayNumber(1, 1, 1970) == 719468);
static_assert(calendar::dayNumberByRamp(1, 1, 2000) == 730425);
static_assert(calendar::dayNumber(29, 2, 2000) == 730484);
static_assert(calendar::dayNumber(1, 1, 1970) * usPerDay == unixEpoch);
// The ends of the domain: both forms agree, and the largest day number fits an int.
static_assert(calendar::dayNumber(31, 12, maxYear) == calendar::dayNumberByRamp(31, 12, maxYear));
static_assert(calendar::dayNumber(1, 1, 0) == -60 && calendar::dayNumberByRamp(1, 1, 0) == -60);

int absDay(int day, int month, int year) { return calendar::dayNumberByRamp(day, month, year); }

int absDay(int const* fields) { return calendar::dayNumber(fields[0], fields[1], fields[2]); }

void dmyDate(int* fields, int dayNumber) {
  // n in [0, INT_MAX]; j is 64-bit because it runs up to 44100 days past n.
  int const n = dayNumber;
  int const c = n / 146097;          // [0, 14699]: whole 400-year cycles
  int const b = n % 146097 / 36524;  // [0, 4]: whole centuries in the cycle
  std::int64_t const j =
      n + 3LL * c + b - b / 4;               // [0, INT_MAX + 44100]: a leap day every 4th year
  int const r = static_cast<int>(j % 1461);  // [0, 1460]: day in the 4-year cycle
  int e = r / 365;                           // [0, 4]
  e -= e / 4;                                // [0, 3]: whole years in the 4-year cycle
  int const q = r - 365 * e;                 // [0, 365]: day of the March-based year
  // [0, 5879610]: January and February belong to the next calendar year.
  fields[2] = static_cast<int>(4 * (j / 1461) + e + q / 306);
  calendar::monthDay(q, fields[0], fields[1]);
}

int relDay(int day, int month, int year) {
  int const a = (month + 13) / 16;      // [0, 1]: 1 from March on
  int const f = year % 4 == 0 ? 1 : 2;  // days February lacks of 30 by the 4-year rule
  // (3((y + a + 99) div 100)) div 4 - (3((y + 99) div 100)) div 4 takes back the leap day of
  // a century year that the 4-year rule granted: [0, 1].
  return day + (489 * month) / 16 - 30 - f * a - (3 * ((year + a + 99) / 100)) / 4 +
         (3 * ((year + 99) / 100)) / 4;  // [1, 366] for a valid date
}

void dmDate(int dayOfYear, int year, int& day, int& month) {
  // Day 1 of the year is 1 January, which is day 306 of a March-based year: shift by 305.
  std::int64_t const shifted = std::int64_t{dayOfYear} + 305;      // [305, INT_MAX + 305]
  int const q = static_cast<int>(shifted % (365 + isLeap(year)));  // [0, 365]
  calendar::monthDay(q, day, month);
}

int lMonth(int month, int year) {
  int const y = year + (month - 1) / 12;  // months above 12 count on into later years
  int const m = (month - 1) % 12 + 1;     // [1, 12]
  // 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 for m = 1 to 12.
  int const days = (489 * (m + 1)) / 16 - (489 * m) / 16 - (m + 14) / 16 + (m + 13) / 16;
  return m == 2 && !isLeap(y) ? days - 1 : days;  // [28, 31]
}

}  // namespace DT
