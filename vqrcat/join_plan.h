// How recordings on one grid join into one: the checks that they fit together, their
// order in time, and for each channel the pieces of the inputs' stored stretches that
// make up its stretch in the output.
#ifndef VQR_VQRCAT_JOIN_PLAN_H
#define VQR_VQRCAT_JOIN_PLAN_H

#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace vqrcat {

// Stored samples of one input channel that the output takes, at output grid index at.
struct Piece {
  int input = 0;  // index into the inputs as given
  int at = 0;     // output grid index of the first
  int first = 0;  // index among the input channel's stored samples of the first
  int count = 0;
};

struct ChannelJoin {
  int number = 0;
  std::vector<int> sources;   // per input as given: the list index of the channel
  std::vector<Piece> pieces;  // in grid order, none overlapping; gaps read as undefined
  // Where the output channel ends: after its last piece, and undefined markers up to here
  // where that is earlier; a channel with no pieces stores nothing and has its offset here.
  int end = 0;
};

struct JoinPlan {
  std::vector<int> order;             // the inputs as given, in time order
  int first = 0;                      // the input (as given) that starts first
  int length = 0;                     // the output's length
  std::vector<ChannelJoin> channels;  // in the first input's header order
};

struct JoinRules {
  bool overlapLater = false;  // --overlap later: else overlapping inputs are refused
  bool toFloat = false;       // --code f4: codes and calibrations may differ
};

// Plans the join of inputs (all open). False, with the message in problem, when they do
// not fit together: samplings that differ or are not positive, a start off the first
// input's grid, channels that differ in their numbers, names, units, codes or (unless
// toFloat) calibrations, channels that share a number, inputs that overlap (unless
// overlapLater), or a joined grid past a 32-bit length. Where inputs overlap under
// overlapLater, the one that starts later (of equal starts, the one given later) wins
// wherever it stores a sample, even an undefined marker; where it stores nothing, the
// earlier ones' samples stay. The output ends where its last input ends, whichever channel
// gives that end: a channel that stores nothing ends at its offset, so each output channel
// with no pieces ends where its inputs' channels end, and where the channels would still
// end before the join, the first whose inputs end there is extended with markers.
bool planJoin(const std::vector<const ivqr*>& inputs, const JoinRules& rules, JoinPlan& plan,
              std::string& problem);

}  // namespace vqrcat

#endif  // VQR_VQRCAT_JOIN_PLAN_H
