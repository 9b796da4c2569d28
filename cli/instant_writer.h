// The texts of many instants in a row, as a table or CSV prints them.
#ifndef VQR_CLI_INSTANT_WRITER_H
#define VQR_CLI_INSTANT_WRITER_H

#include <string>

#include "cli/time_forms.h"
#include "datetime/datetime.h"

namespace cli {

// Appends instantText(when, form) for one instant after another at a fraction of its
// cost: the calendar is consulted once a day for the date's text, and the time of day
// (and the epoch form's seconds) is written from the count's digits.
class InstantWriter {
 public:
  explicit InstantWriter(const InstantForm& form) : form_(form) {}

  // Appends the instant's text to text; nothing for an undefined instant.
  void append(std::string& text, const DT::date& when);

 private:
  InstantForm form_;
  long long dayStart_ = -1;  // the count of the midnight whose date text day_ holds
  std::string day_;          // the text before the time of day
};

}  // namespace cli

#endif  // VQR_CLI_INSTANT_WRITER_H
