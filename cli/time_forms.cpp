#include "cli/time_forms.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace cli {

namespace {

constexpr long long usPerSecond = DT::usPerSecond;

// Digits only, at most maxDigits of them, as a number; false for anything else.
bool digitsValue(const std::string& text, std::size_t at, std::size_t size, int maxDigits,
                 long long& value) {
  if (size == 0 || size > static_cast<std::size_t>(maxDigits) || at + size > text.size())
    return false;
  value = 0;
  for (std::size_t i = at; i < at + size; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Microseconds of a fraction of one to six digits: "5" is 500000.
bool fractionValue(const std::string& text, std::size_t at, long long& us) {
  const std::size_t size = text.size() - at;
  if (!digitsValue(text, at, size, 6, us)) return false;
  for (std::size_t i = size; i < 6; ++i) us *= 10;
  return true;
}

// A UTC offset after the time of day: "Z" (or "z") for none, "+HH:MM" or "-HH:MM", the
// local time's distance east of UTC, up to 23:59. False for anything else.
bool offsetValue(const std::string& text, std::size_t at, long long& us) {
  us = 0;
  const std::size_t size = text.size() - at;
  if (size == 1 && (text[at] == 'Z' || text[at] == 'z')) return true;
  long long hours, minutes;
  if (size != 6 || (text[at] != '+' && text[at] != '-') || text[at + 3] != ':' ||
      !digitsValue(text, at + 1, 2, 2, hours) || !digitsValue(text, at + 4, 2, 2, minutes) ||
      hours > 23 || minutes > 59)
    return false;
  us = (hours * 60 + minutes) * DT::usPerMinute;
  if (text[at] == '-') us = -us;
  return true;
}

// ISO 8601 as people type it: "YYYY-MM-DD", then optionally "T" (or "t" or a space) and
// "HH:MM", ":SS" and ".f" (one to six digits) each optional after the one before, then
// optionally an offset (see offsetValue) after a time of day. Every field in its range;
// the instant is the local time less the offset.
bool readIso(const std::string& text, DT::date& when) {
  long long year, month, day, hour = 0, minute = 0, second = 0, us = 0, offset = 0;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !digitsValue(text, 0, 4, 4, year) ||
      !digitsValue(text, 5, 2, 2, month) || !digitsValue(text, 8, 2, 2, day))
    return false;
  if (text.size() > 10) {
    const char separator = text[10];
    if ((separator != 'T' && separator != 't' && separator != ' ') || text.size() < 16 ||
        text[13] != ':' || !digitsValue(text, 11, 2, 2, hour) ||
        !digitsValue(text, 14, 2, 2, minute))
      return false;
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
      if (!digitsValue(text, at + 1, 2, 2, second)) return false;
      at += 3;
      if (at < text.size() && text[at] == '.') {
        const std::size_t digitsEnd = text.find_first_not_of("0123456789", at + 1);
        const std::string fraction = text.substr(
            at + 1, (digitsEnd == std::string::npos ? text.size() : digitsEnd) - at - 1);
        if (!fractionValue(fraction, 0, us)) return false;
        at += 1 + fraction.size();
      }
    }
    if (at < text.size() && !offsetValue(text, at, offset)) return false;
  }
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  if (day > DT::lMonth(static_cast<int>(month), static_cast<int>(year))) return false;
  const int fields[DT::dateFields] = {static_cast<int>(day),    static_cast<int>(month),
                                      static_cast<int>(year),   static_cast<int>(hour),
                                      static_cast<int>(minute), static_cast<int>(second),
                                      static_cast<int>(us)};
  DT::date local;
  local.setnc(fields);
  if (!local.good() || local.count() - offset < 0) return false;
  when = DT::date(local.count() - offset);
  return true;
}

// "@[-]SECONDS[.f]": seconds since 1970 as a decimal.
bool readEpoch(const std::string& text, DT::date& when) {
  std::size_t at = 1;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const std::size_t point = text.find('.', at);
  const std::size_t wholeEnd = point == std::string::npos ? text.size() : point;
  long long seconds, us = 0;
  // 12 digits reach past the year 30000 either way and keep the sums below in 64 bits.
  if (!digitsValue(text, at, wholeEnd - at, 12, seconds)) return false;
  if (point != std::string::npos && !fractionValue(text, point + 1, us)) return false;
  const long long offset = seconds * usPerSecond + us;
  const long long count = DT::unixEpoch + (negative ? -offset : offset);
  if (count < 0) return false;
  when = DT::date(count);
  return true;
}

}  // namespace

const char* const instantForms =
    "YYYY-MM-DD[THH:MM[:SS[.ffffff]][Z|+HH:MM|-HH:MM]] with T or a space, "
    "DD.MM.YYYY HH:MM:SS or @SECONDS";

bool timeFormNamed(const std::string& name, TimeForm& form) {
  if (name == "native")
    form = TimeForm::native;
  else if (name == "iso")
    form = TimeForm::iso;
  else if (name == "epoch")
    form = TimeForm::epoch;
  else
    return false;
  return true;
}

int gridFractionDigits(const DT::date& start, long long samplingUs) {
  const long long startUs = start.good() ? start.count() % usPerSecond : 0;
  int digits = 0;
  for (long long unit = usPerSecond; digits < 6 && (startUs % unit != 0 || samplingUs % unit != 0);
       unit /= 10)
    ++digits;
  return digits;
}

std::string instantText(const DT::date& when, const InstantForm& form) {
  if (!when.good()) return "";
  char text[64];
  switch (form.form) {
    case TimeForm::native:
      return when.getstr(6);
    case TimeForm::iso: {
      int f[DT::dateFields];
      when.getnc(f);
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", f[2], f[1], f[0], f[3],
                    f[4], f[5], f[6]);
      // Fraction digits cut from the end, the point with the last of them.
      const int digits = form.fractionDigits();
      const std::string whole = text;
      return whole.substr(
          0, whole.size() - static_cast<std::size_t>(6 - digits) - (digits == 0 ? 1 : 0));
    }
    case TimeForm::epoch: {
      const long long since = when.count() - DT::unixEpoch;
      // Whole seconds and microseconds of the magnitude, so that -0.5 s reads "-0.500000".
      const unsigned long long size = since < 0 ? 0ULL - static_cast<unsigned long long>(since)
                                                : static_cast<unsigned long long>(since);
      std::snprintf(text, sizeof text, "%s%llu.%06llu", since < 0 ? "-" : "", size / usPerSecond,
                    size % usPerSecond);
      return text;
    }
  }
  return "";
}

bool readInstant(const std::string& text, DT::date& when) {
  if (!text.empty() && text[0] == '@') return readEpoch(text, when);
  if (text.size() >= 5 && std::isdigit(static_cast<unsigned char>(text[0])) && text[4] == '-')
    return readIso(text, when);
  DT::date parsed;
  if (!parsed.set(text)) return false;
  when = parsed;
  return true;
}

}  // namespace cli
