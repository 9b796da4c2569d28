// Calendar formulas on day numbers counted from 1 March of the year 0 (day 0).
//
// Starting the year in March puts the leap day at the end of the year, so a year's day
// number is a plain 365.25-day ramp corrected for centuries, and months follow the 153-day
// rule (March to July and August to December are two blocks of 153 days). Divisions
// truncate toward zero; inside the stated domains every dividend is non-negative, so they
// equal floor division.
#ifndef VQR_DATETIME_INTERNAL_CALENDAR_H
#define VQR_DATETIME_INTERNAL_CALENDAR_H

#include <climits>
#include <cstdint>

#include "datetime/datetime.h"

namespace DT::calendar {

static_assert(sizeof(int) == 4 && sizeof(long long) == 8, "32-bit int, 64-bit long long");

using DT::maxYear;  // years up to here keep absDay and relDay inside an int
inline constexpr std::int64_t lastDayNumber = INT64_MAX / usPerDay;  // 106751991
static_assert(lastDayNumber <= INT_MAX, "every day number of a count fits an int");

// 1 when the year is a Gregorian leap year, else 0; year in [0, INT_MAX].
constexpr int isLeap(int y) {
  return (4 - y % 4) / 4 - (100 - y % 100) / 100 + (400 - y % 400) / 400;  // [0, 1]
}

// Counts 366 days a year and takes one back for three years in four, (3b) div 4, and for
// three centuries in four; (275m) div 9 is the month ramp of a March-based year.
// day in [1, 31] (or further, linearly), month in [1, 12], year in [0, maxYear].
constexpr int dayNumber(int d, int m, int y) {
  int const a = (m + 9) / 12;  // [0, 1]: 0 for January and February
  int const b = y + a;         // [0, maxYear + 1]: Februaries of the years 0 to b - 1 are past
  // [-60, 1826212805] over the domain: 1 January of the year 0 is -60
  return 366 * y + d - a - (3 * b) / 4 - (3 * ((b + 99) / 100)) / 4 + (275 * m) / 9 - 91;
}

// The same day number by the 489/16 month ramp.
constexpr int dayNumberByRamp(int d, int m, int y) {
  int const a = (m + 13) / 16;  // [0, 1]: 0 for January and February
  int const b = y + a;          // [0, maxYear + 1]
  // [-60, 1826212805] over the domain, equal to dayNumber everywhere in it
  return 365 * y + d - 2 * a + (b + 3) / 4 - (3 * ((b + 99) / 100)) / 4 + (489 * m) / 16 - 91;
}

// Day and month of day q of a March-based year, q in [0, 365] (365 is 29 February).
constexpr void monthDay(int q, int& day, int& month) {
  int const t = 2 * (q + 30 * (q / 153));  // [0, 850]: half-days on a 30.5-day grid
  int const p = t / 61;                    // [0, 13]: month index from March, 5 per block
  day = (t % 61) / 2 + 1;                  // [1, 31]
  month = (p - p / 6 + 2) % 12 + 1;        // [1, 12]
}

}  // namespace DT::calendar

#endif  // VQR_DATETIME_INTERNAL_CALENDAR_H
