// A whole number as the benchmark drivers take it in their options: decimal digits with
// an optional minus sign and nothing else around them.
#ifndef VQR_BENCH_SUPPORT_WHOLE_NUMBER_H
#define VQR_BENCH_SUPPORT_WHOLE_NUMBER_H

#include <charconv>
#include <string>
#include <system_error>

namespace whole_number {

// True, with value set, when all of text is one number that fits a long long.
inline bool parse(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace whole_number

#endif  // VQR_BENCH_SUPPORT_WHOLE_NUMBER_H
