// The instants of a data file's time grid, as the programs show them.
#ifndef VQR_CLI_GRID_H
#define VQR_CLI_GRID_H

#include "cli/time_forms.h"
#include "datafile/grid.h"
#include "datafile/vqr.h"

namespace cli {

// The instant of grid index k; undefined where the grid refuses it (a header may state
// any sampling), which every printer shows as "" or null.
inline DT::date instant(const ivqr& file, long long k) {
  DT::date at;
  vqr_grid::instant(file, k, at);
  return at;
}

// The form in which a program shows the instants of file: for iso with the fraction digits
// that its grid needs.
inline InstantForm gridForm(const ivqr& file, TimeForm form) {
  return InstantForm(form, gridFractionDigits(file.Date(), file.Sampling()));
}

}  // namespace cli

#endif  // VQR_CLI_GRID_H
