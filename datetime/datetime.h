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

// A date array: day, month, year, hour, minute, second, microsecond.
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
  // Stores the instant of a date array, unchecked.
  void setnc(int const* fields);
  // Fills a date array from the count, unchecked: callers test good() first.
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

// Calendar functions. Day number 0 is 1 March of the year 0.
int absDay(int day, int month, int year);
int absDay(int const* fields);
void dmyDate(int* fields, int dayNumber);
int relDay(int day, int month, int year);
void dmDate(int dayOfYear, int year, int& day, int& month);
int lMonth(int month, int year);

// Text helpers of the date parser and formatter.
bool setDate(int* fields, char const* text);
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
