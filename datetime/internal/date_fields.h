// Conversions between a date array and a microsecond count, shared by the date's members.
#ifndef VQR_DATETIME_INTERNAL_DATE_FIELDS_H
#define VQR_DATETIME_INTERNAL_DATE_FIELDS_H

#include <cstdint>

namespace DT::detail {

// Fills a date array from a minute count since the epoch and the microseconds into that
// minute (rest in [0, 59999999] for a defined instant).
void fieldsOf(std::int64_t minutes, std::int64_t rest, int* fields);

// The count of a parsed date array (elements in the parser's ranges, microsecond up to
// 1000000); false when the instant does not fit a 64-bit count.
bool countOf(int const* fields, std::int64_t& count);

}  // namespace DT::detail

#endif  // VQR_DATETIME_INTERNAL_DATE_FIELDS_H
