// Tick marks and their labels for the plot's axes.
#ifndef VQR_VQRDUMP_TICKS_H
#define VQR_VQRDUMP_TICKS_H

#include <string>
#include <vector>

#include "cli/time_forms.h"

namespace vqrdump {

// Multiples of a round step (1, 2 or 5 times a power of ten) from lo to hi, about
// `wanted` of them; step receives the step.
std::vector<double> valueTicks(double lo, double hi, int wanted, double& step);
// A tick value with just the digits that its step needs: plain ("0.25", "1013.5") where
// that is short, else in exponent form ("4e-06", "1.5e+07").
std::string valueTickLabel(double value, double step);

// Instants (microsecond counts) from first to last at a calendar-friendly step (1, 2, 5
// times a power of ten below a second, then 1, 2, 5, 10, 15, 30 s and min, 1, 2, 3, 6,
// 12 h, days), about `wanted` of them; step receives the step.
std::vector<long long> timeTicks(long long first, long long last, int wanted, cli::TimeForm form,
                                 long long& step);
// The label of a time tick: the time of day, or the date for steps of a day and more,
// or the seconds since 1970 in the epoch form.
std::string timeTickLabel(long long count, long long step, cli::TimeForm form);
// The date of an instant in the form's date part ("" in the epoch form).
std::string dateLabel(long long count, cli::TimeForm form);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_TICKS_H
