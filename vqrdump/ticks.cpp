#include "vqrdump/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datetime/datetime.h"

namespace vqrdump {

namespace {

constexpr long long second = DT::usPerSecond;
constexpr long long minute = DT::usPerMinute;
constexpr long long hour = 60 * minute;
constexpr long long day = DT::usPerDay;

// Rounds toward minus infinity, for counts on either side of an origin.
long long floorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Fraction digits that a step below one second needs: 100 ms one, 10 ms two, ...
int fractionDigits(long long step) {
  int digits = 0;
  for (long long unit = second; digits < 6 && step % unit != 0; unit /= 10) ++digits;
  return digits;
}

}  // namespace

std::vector<double> valueTicks(double lo, double hi, int wanted, double& step) {
  std::vector<double> ticks;
  step = 0;
  if (!(hi > lo) || !std::isfinite(hi - lo) || wanted < 1) return ticks;
  const double raw = (hi - lo) / wanted;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / magnitude;
  // The round step nearest to the raw one, so the count stays near `wanted`.
  step = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * magnitude;
  const double firstK = std::ceil(lo / step), lastK = std::floor(hi / step);
  for (double k = firstK; k <= lastK && ticks.size() < 100; ++k)
    ticks.push_back(k == 0 ? 0.0 : k * step);
  return ticks;
}

std::string valueTickLabel(double value, double step) {
  char text[64];
  if (value == 0) return "0";
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(value)) {
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
  }
  // A step is 1, 2 or 5 times a power of ten: its exponent says which digit the ticks differ
  // in. Plain notation while it stays short; past that the exponent form with the digits
  // down to that one, "4e-06" and "1.5e+07", where the plain one would hide them among zeros.
  const int stepExponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  const int valueExponent = static_cast<int>(std::floor(std::log10(std::abs(value))));
  if (stepExponent >= -4 && valueExponent < 7) {
    std::snprintf(text, sizeof text, "%.*f", std::max(0, -stepExponent), value);
    return text;
  }
  const int digits = std::clamp(valueExponent - stepExponent, 0, 16);
  std::snprintf(text, sizeof text, "%.*e", digits, value);
  // "1.0e-05" is "1e-05": zeros at the mantissa's end tell nothing.
  std::string label = text;
  const std::size_t e = label.find('e');
  std::size_t end = e;
  while (end > 0 && label[end - 1] == '0' && label.find('.') < end - 1) --end;
  if (end > 0 && label[end - 1] == '.') --end;
  return label.substr(0, end) + label.substr(e);
}

std::vector<long long> timeTicks(long long first, long long last, int wanted, cli::TimeForm form,
                                 long long& step) {
  static const long long steps[] = {
      1,           2,           5,           10,       20,         50,         100,
      200,         500,         1000,        2000,     5000,       10000,      20000,
      50000,       100000,      200000,      500000,   second,     2 * second, 5 * second,
      10 * second, 15 * second, 30 * second, minute,   2 * minute, 5 * minute, 10 * minute,
      15 * minute, 30 * minute, hour,        2 * hour, 3 * hour,   6 * hour,   12 * hour,
      day,         2 * day,     5 * day,     10 * day, 20 * day,   50 * day,   100 * day};
  const long long span = last - first;
  step = 0;
  for (long long candidate : steps) {
    step = candidate;
    if (span / candidate < wanted) break;
  }
  // Past the table: whole multiples of 100 days.
  while (span / step >= wanted) step *= 2;
  const long long origin = form == cli::TimeForm::epoch ? DT::unixEpoch : 0;
  std::vector<long long> ticks;
  for (long long k = floorDiv(first - origin + step - 1, step); origin + k * step <= last; ++k)
    ticks.push_back(origin + k * step);
  return ticks;
}

std::string dateLabel(long long count, cli::TimeForm form) {
  if (form == cli::TimeForm::epoch) return "";
  int f[DT::dateFields];
  DT::date(count).getnc(f);
  char text[32];
  if (form == cli::TimeForm::iso)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", f[2], f[1], f[0]);
  else
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", f[0], f[1], f[2]);
  return text;
}

std::string timeTickLabel(long long count, long long step, cli::TimeForm form) {
  char text[64];
  if (form == cli::TimeForm::epoch) {
    // The instant's own epoch text, "-1.500000", cut to the digits that the step needs.
    const std::string exact = cli::instantText(DT::date(count), form);
    const int digits = fractionDigits(step);
    const int cut = 6 - digits + (digits == 0 ? 1 : 0);
    return exact.substr(0, exact.size() - static_cast<std::size_t>(cut));
  }
  if (step >= day) return dateLabel(count, form);
  int f[DT::dateFields];
  DT::date(count).getnc(f);
  if (step % minute == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d", f[3], f[4]);
  } else if (step % second == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", f[3], f[4], f[5]);
  } else {
    const int digits = fractionDigits(step);
    int fraction = f[6];
    for (int d = digits; d < 6; ++d) fraction /= 10;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%0*d", f[3], f[4], f[5], digits, fraction);
  }
  return text;
}

}  // namespace vqrdump
