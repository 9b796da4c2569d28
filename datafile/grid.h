// The time grid of a data file: grid index k lies at Date() + k * Sampling(). Every
// function here refuses, by returning false, a result that its type cannot hold (an
// instant past the 64-bit microsecond count or before its start, a length past a 32-bit
// int), so that no caller ever works with a wrapped value. The functions use their
// arguments alone: any number of threads may call them at once.
//
//   DT::date last;
//   if (vqr_grid::lastInstant(file, last)) std::cout << last.getstr(6) << '\n';
//   int seconds = 0;
//   if (!vqr_grid::oneSecondLength(file.Length(), file.Sampling(), seconds)) { /* too long */ }
#ifndef VQR_DATAFILE_GRID_H
#define VQR_DATAFILE_GRID_H

#include "datafile/ivqr.h"
#include "datetime/datetime.h"

namespace vqr_grid {

// The instant of grid index k (any sign) of a grid that starts at start: start + k *
// sampling. False, and at undefined, when start is undefined or the instant is not a
// defined one (its count below 0 or past the 64-bit range).
bool instant(DT::date start, DT::time sampling, long long k, DT::date& at);
bool instant(const ivqr& file, long long k, DT::date& at);

// The instant of the file's last sample, grid index Length() - 1 (one sampling before
// the start for a file without samples); refused as instant refuses.
bool lastInstant(const ivqr& file, DT::date& at);

// The length in one-second samples of a grid of length samples at sampling: every whole
// second from the first instant up to the last whole second not after the last instant,
// 0 for a grid without samples. False, and result 0, when it does not fit a 32-bit
// signed int, as a data file's length must, or when a negative sampling puts the last
// instant before the first.
bool oneSecondLength(int length, DT::time sampling, int& result);

}  // namespace vqr_grid

#endif  // VQR_DATAFILE_GRID_H
