#include "cli/instant_writer.h"

#include <charconv>

namespace cli {

namespace {

constexpr long long usPerSecond = DT::usPerSecond;
constexpr long long usPerDay = DT::usPerDay;
// "hh:mm:ss.ffffff", the end of the native and the iso form, with fewer fraction digits in
// the iso form ("hh:mm:ss" without any).
std::size_t timeOfDaySize(const InstantForm& form) {
  const int digits = form.fractionDigits();
  return static_cast<std::size_t>(8 + (digits > 0 ? 1 + digits : 0));
}

// Appends value as exactly `digits` decimal digits, with leading zeros.
void appendDigits(std::string& text, long long value, int digits) {
  char field[8];
  for (int i = digits - 1; i >= 0; --i, value /= 10) field[i] = static_cast<char>('0' + value % 10);
  text.append(field, static_cast<std::size_t>(digits));
}

}  // namespace

void InstantWriter::append(std::string& text, const DT::date& when) {
  if (!when.good()) return;
  const long long count = when.count();
  if (form_.form == TimeForm::epoch) {
    // Whole seconds and microseconds of the magnitude, as instantText writes them.
    const long long since = count - DT::unixEpoch;
    const unsigned long long size = since < 0 ? 0ULL - static_cast<unsigned long long>(since)
                                              : static_cast<unsigned long long>(since);
    if (since < 0) text += '-';
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, size / usPerSecond).ptr;
    text.append(digits, end);
    text += '.';
    appendDigits(text, static_cast<long long>(size % usPerSecond), 6);
    return;
  }
  const long long dayStart = count - count % usPerDay;
  if (dayStart != dayStart_) {
    const std::string whole = instantText(when, form_);
    day_.assign(whole, 0, whole.size() - timeOfDaySize(form_));
    dayStart_ = dayStart;
  }
  text += day_;
  const long long us = count - dayStart;
  appendDigits(text, us / (3600 * usPerSecond), 2);
  text += ':';
  appendDigits(text, us / (60 * usPerSecond) % 60, 2);
  text += ':';
  appendDigits(text, us / usPerSecond % 60, 2);
  const int digits = form_.fractionDigits();
  if (digits == 0) return;
  text += '.';
  long long fraction = us % usPerSecond;
  for (int d = digits; d < 6; ++d) fraction /= 10;
  appendDigits(text, fraction, digits);
}

}  // namespace cli
