// Fuzzes the date and interval parsers with arbitrary text. Every text that a parser accepts
// must format and parse back to the same count: dates through getstr(6), non-negative
// intervals through get(). The other formatters run on every accepted value too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datetime/datetime.h"
#include "scratch.h"

namespace {

void checkDate(const std::string& text) {
  DT::date d;
  if (!d.set(text)) return;
  if (!d.good()) vqr_fuzz::fail("date accepted but undefined: '" + text + "'");
  const std::string shown = d.getstr(6);
  DT::date back;
  if (!back.set(shown) || back.count() != d.count())
    vqr_fuzz::fail("date '" + text + "' (count " + std::to_string(d.count()) + ") formats as '" +
                   shown + "', which reads back as count " + std::to_string(back.count()));
  for (int k = -1; k <= 7; ++k) {
    (void)d.getstr(k);
    (void)d.rgetstr(k);
  }
  int fields[DT::dateFields];
  d.get(fields);
}

void checkTime(const std::string& text) {
  DT::time t;
  if (!t.set(text)) return;
  const long long us = t;
  (void)t.rgetstr(3);
  if (us < 0) return;  // the text form has no sign; only a total that wrapped could be negative
  const std::string shown = t.get();
  DT::time back;
  if (!back.set(shown) || static_cast<long long>(back) != us)
    vqr_fuzz::fail("interval '" + text + "' (" + std::to_string(us) + " us) formats as '" + shown +
                   "', which reads back as " + std::to_string(static_cast<long long>(back)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkDate(text);
  checkTime(text);
  return 0;
}
