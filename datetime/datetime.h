// Date and time library: instants and intervals as signed 64-bit microsecond counts.
//
//   DT::date start("1 jan 2020 0:0:0");
//   DT::time step;
//   step.set("1m 30s");                       // 90000000 microseconds
//   DT::date later = start + step;
//   std::cout << later.getstr(3) << '\n';      // "01.01.2020 00:01:30.000"
//
// DT::time is an interval, DT::date an instant counted from 1 March of the year 0,
// 00:00:00, on the proleptic Gregorian calendar (no time zone, no leap seconds).
// Texts are read and written in the C locale whatever locale the process runs in.
// Threads: dates and intervals are plain values with no state shared between them, so
// different objects may be used on different threads at once.
#ifndef VQR_DATETIME_DATETIME_H
#define VQR_DATETIME_DATETIME_H

#include <cstdint>
#include <iosfwd>
#include <string>

namespace DT {

// Half a unit of the last digit of a text with k fraction digits (k = 0..5), in microseconds.
inline constexpr std::int32_t rnd[6] = {500000, 50000, 5000, 500, 50, 5};
// Divisor that turns 0..999999 microseconds into its first w digits: entry w - 1.
inline constexpr std::int32_t pwd[6] = {100000, 10000, 1000, 100, 10, 1};
// Month names matched by the date parser, case-insensitively; index 0 is January.
inline constexpr const char* mon[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Count of a date that holds no instant.
inline constexpr std::int64_t undefined_date = -1;

inline constexpr std::int64_t usPerSecond = 1000000;
inline constexpr std::int64_t usPerMinute = 60 * usPerSecond;
inline constexpr std::int64_t usPerDay = 86400 * usPerSecond;

// The count of 1 January 1970 00:00:00 (day number 719468): the origin of Unix time and of
// numpy's datetime64, for everything that converts to and from them.
inline constexpr std::int64_t unixEpoch = 719468 * usPerDay;

// The last year of the calendar functions' domain: day numbers up to it fit an int
// (366 x 5000000 < 2^31). Instants end earlier, about the year 292277, where the 64-bit
// count runs out.
inline constexpr int maxYear = 5000000;

// A signed interval in microseconds. Text form: "1d 1h 1m 1.5s", "0s".
class time {
 public:
  time() : us(0) {}
  time(long long const& microseconds) : us(microseconds) {}
  operator long long() const { return us; }

  // Parses the interval text form; false (and 0 stored) when the text is not accepted.
  bool set(std::string const& text);
  // The interval text form, read back by set() for every non-negative value.
  std::string get() const;
  // Clock form "D H:M:S[.f]" with k fraction digits, rounded half up for k in 0..5.
  std::string rgetstr(int k) const;

 private:
  std::int64_t us;
};

// Reads one header value up to (not including) '}'; a refused text leaves the stream bad.
std::istream& operator>>(std::istream& in, time& t);
std::ostream& operator<<(std::ostream& out, time const& t);

// A date array: day [1, 31], month [1, 12], year [0, ...], hour [0, 23], minute [0, 59],
// second [0, 59], microsecond [0, 999999]: "in their ranges" below.
inline constexpr int dateFields = 7;

// An instant; a negative count is undefined. Text form "dd.mm.yyyy hh:mm:ss[.ffffff]".
class date {
 public:
  date() : us(undefined_date) {}
  date(long long const& microseconds) : us(microseconds) {}
  date(date const& other) = default;
  date& operator=(date const& other) = default;
  explicit date(std::string const& text) { set(text); }

  // Parses the numeric or the month-name form; returns good().
  bool set(std::string const& text);
  // Stores the instant of a date array, unchecked: elements in their ranges, year in
  // [0, 292277] with the count at most INT64_MAX (absDay(fields) gives the day).
  void setnc(int const* fields);
  // Fills a date array from the count, unchecked: callers test good() first. Every
  // count from 0 to INT64_MAX gives elements in their ranges (year up to 292277).
  void getnc(int* fields) const;
  bool get(int* fields) const;
  // Text with k fraction digits, truncated; an undefined date leaves text unchanged.
  bool get(std::string& text, int k) const;
  std::string getstr(int k) const;
  // As get and getstr, but rounded half up to k digits (k in 0..5).
  bool rget(std::string& text, int k) const;
  std::string rgetstr(int k) const;

  bool good() const { return us >= 0; }
  bool operator!() const { return us < 0; }
  // The microsecond count itself.
  long long count() const { return us; }

  date operator+(time const& t) const { return date(us + static_cast<long long>(t)); }
  date operator+(long long const& microseconds) const { return date(us + microseconds); }
  date operator+(int microseconds) const { return date(us + microseconds); }
  date& operator+=(time const& t) {
    us += static_cast<long long>(t);
    return *this;
  }
  date& operator+=(long long const& microseconds) {
    us += microseconds;
    return *this;
  }
  date& operator+=(int microseconds) {
    us += microseconds;
    return *this;
  }
  time operator-(date const& other) const { return time(us - other.us); }

  bool operator<=(date const& other) const { return us <= other.us; }
  bool operator>=(date const& other) const { return us >= other.us; }
  bool operator<(date const& other) const { return us < other.us; }
  bool operator>(date const& other) const { return us > other.us; }
  bool operator==(date const& other) const { return us == other.us; }
  bool operator!=(date const& other) const { return us != other.us; }

 private:
  std::int64_t us;
};

std::istream& operator>>(std::istream& in, date& d);
// Writes getstr(6); nothing for an undefined date.
std::ostream& operator<<(std::ostream& out, date const& d);

// Calendar functions on the proleptic Gregorian calendar. Day number 0 is 1 March of the
// year 0; years are taken literally (99 is the year 99). They check nothing: each states
// its domain, and outside it the result means nothing. Inside it no intermediate
// overflows and every division has a non-negative dividend.

// Day number of (day, month, year) by the month ramp (489 m) div 16 over 365-day years
// with the leap days added: day in [1, 31], month in [1, 12], year in [0, maxYear]; the
// day counts on linearly, so 31 February is 3 March (or 2 March in a leap year).
// Result in [-60, 1826212805]; 1 January of the year 0 is -60, the only dates before
// the epoch in the domain being January and February of the year 0.
int absDay(int day, int month, int year);
// The same day number of a date array's first three elements by the other formula, the
// month ramp (275 m) div 9 over 366-day years with the non-leap days taken back; same
// domain, and equal to the first overload everywhere in it.
int absDay(int const* fields);
// The day, month and year of day number dayNumber in [0, INT_MAX] into the array's first
// three elements: day in [1, 31], month in [1, 12], year in [0, 5879610].
void dmyDate(int* fields, int dayNumber);
// Day of the year, 1 January = 1: day in [1, 31], month in [1, 12], year in [0, maxYear].
// Result in [1, 366] for a date that exists (linear in the day beyond).
int relDay(int day, int month, int year);
// Day in [1, 31] and month in [1, 12] of day dayOfYear in [0, INT_MAX] of year in
// [0, maxYear]: 1 is 1 January, 0 is 31 December, and days past the year's length wrap
// around (366 of a year of 365 days is 1 January).
void dmDate(int dayOfYear, int year, int& day, int& month);
// Days of month in [1, INT_MAX] of year in [0, maxYear]; months above 12 count on into
// later years (13 is January of year + 1). Result in [28, 31].
int lMonth(int month, int year);

// Text helpers of the date parser and formatter.
// Parses the date text form into a date array (elements in their ranges, the microsecond
// up to 1000000 when a fraction rounds up); false when the text is not accepted. text
// ends with a NUL.
bool setDate(int* fields, char const* text);
// The text form of a date array (elements in their ranges, year in [0, maxYear]) with k
// fraction digits (none for k <= 0, six at most).
std::string getDate(int const* fields, int k);
// The run of digits at pos (after white space, if asked) as a number, pos moved past it;
// -1 when there is no digit or the number does not fit an int.
int ird(int& pos, char const* text, bool skipSpace);
// The fraction whose '.' is at pos, in microseconds rounded half up: 0 to 1000000.
int frd(int& pos, char const* text);

}  // namespace DT

// The library's self-test: prints "-ta", "-ta", "-tc", "-tc" and the sizes "8 8".
void date_test();

#endif  // VQR_DATETIME_DATETIME_H
