// The three text forms of an instant that the programs print and read (--time, --from, --to).
#ifndef VQR_CLI_TIME_FORMS_H
#define VQR_CLI_TIME_FORMS_H

#include <algorithm>
#include <string>

#include "datetime/datetime.h"

namespace cli {

// native: the format's own text, "21.11.2023 06:00:00.000000"
// iso:    ISO 8601 with microseconds, "2023-11-21T06:00:00.000000"
// epoch:  seconds since 1970-01-01 00:00:00, "1700546400.000000"
// Instants carry no time zone; iso and epoch read them as UTC.
enum class TimeForm { native, iso, epoch };

// A form and the fraction digits of its iso text, 0 to 6 (the native and the epoch form keep
// six). A program that prints the instants of one recording shows them all with as many
// digits as its grid needs (gridFractionDigits), "2024-01-07T00:00:10" for whole seconds.
struct InstantForm {
  // Not explicit: a TimeForm alone is that form with six digits, as callers that print
  // instants of no one grid (messages of vqrcp and vqrcat) pass it.
  InstantForm(TimeForm f = TimeForm::iso, int fractionDigits = 6)
      : form(f), digits(fractionDigits) {}
  // The fraction digits printed: digits (0 to 6) in the iso form, six in the others.
  int fractionDigits() const { return form == TimeForm::iso ? std::clamp(digits, 0, 6) : 6; }
  TimeForm form;
  int digits;
};

// The fewest fraction digits (0 to 6) that show every instant of the grid that starts at
// start and steps by samplingUs microseconds: none for whole seconds, 3 for a grid of
// milliseconds.
int gridFractionDigits(const DT::date& start, long long samplingUs);

// The form named by an argument of --time; false for any other text.
bool timeFormNamed(const std::string& name, TimeForm& form);

// The instant in the given form; "" for an undefined instant.
std::string instantText(const DT::date& when, const InstantForm& form);

// Reads an instant given on the command line: "@SECONDS" since 1970 (a decimal with at
// most six fraction digits, optionally negative); ISO 8601 as people type it, a date
// ("2024-06-01", its midnight), or a date and a time of day with "T" or a space between
// them, seconds and a fraction of up to six digits optional ("2024-06-01 08:00",
// "2024-06-01T08:00:00.5"), then optionally "Z" or an offset "+HH:MM"/"-HH:MM" (the
// recording's instants are UTC: "08:00+02:00" is 06:00); or any text the format's own
// date reader takes ("01.06.2024 08:00:00", "1 jun 2024 8:0:0"). False when the text is
// none of these or names an instant before the calendar's origin.
bool readInstant(const std::string& text, DT::date& when);

// The forms readInstant takes, as messages name them.
extern const char* const instantForms;

}  // namespace cli

#endif  // VQR_CLI_TIME_FORMS_H
