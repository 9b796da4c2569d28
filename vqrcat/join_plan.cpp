#include "vqrcat/join_plan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>

#include "cli/number_text.h"
#include "vqrcat/overlap.h"

namespace vqrcat {

namespace {

// The first field in which channel b of input nameB differs from channel a of input
// nameA that a join must have equal; "" when none does.
std::string differs(const chan& a, const std::string& nameA, const chan& b,
                    const std::string& nameB, bool toFloat) {
  const auto line = [&](const char* field, const std::string& va, const std::string& vb) {
    return nameB + ": channel " + std::to_string(b.Channel()) + ": its " + field + " (" + vb +
           ") is not that of " + nameA + " (" + va + ")";
  };
  const auto code = [](const chan& c) {
    return std::string(c.Code() >= 0 && c.Code() < chan::codes ? chan::cod[c.Code()] : "none");
  };
  unsigned fields = channelFields(ChannelField::name) | channelFields(ChannelField::unit);
  if (!toFloat)
    fields |= channelFields(ChannelField::code) | channelFields(ChannelField::scale) |
              channelFields(ChannelField::sensitivity) | channelFields(ChannelField::base);
  const std::string hint = "; --code f4 joins them as floats";
  switch (channelDifference(a, b, fields)) {
    case ChannelField::name:
      return line("name", a.Name(), b.Name());
    case ChannelField::unit:
      return line("unit", a.Unit(), b.Unit());
    case ChannelField::code:
      return line("code", code(a), code(b)) + hint;
    case ChannelField::scale:
      return line("scale", cli::numberText(a.Scale()), cli::numberText(b.Scale())) + hint;
    case ChannelField::sensitivity:
      return line("sensitivity", cli::numberText(a.Sensitivity()),
                  cli::numberText(b.Sensitivity())) +
             hint;
    case ChannelField::base:
      return line("base", cli::numberText(a.Base()), cli::numberText(b.Base())) + hint;
    default:
      return "";
  }
}

// The list index of the channel numbered number in file, -1 when none has it.
int indexOf(const ivqr& file, int number) { return file.lchan(number); }

// An input on its own: channels with numbers of their own, a positive sampling.
bool checkOwn(const ivqr& input, std::string& problem) {
  const std::string name = input.File();
  std::set<int> numbers;
  for (int c = 0; c < input.Channels(); ++c) {
    if (!numbers.insert(input.Chan(c)->Channel()).second) {
      problem = name + ": channels share the number " + std::to_string(input.Chan(c)->Channel());
      return false;
    }
  }
  if (static_cast<long long>(input.Sampling()) <= 0) {
    problem = name + ": its sampling interval (" + input.Sampling().get() + ") is not positive";
    return false;
  }
  return true;
}

// An input on the grid of the first: its sampling, and a start a whole number of
// samplings from the first's.
bool checkGrid(const ivqr& input, const ivqr& reference, std::string& problem) {
  const std::string name = input.File();
  const std::string refName = reference.File();
  const long long step = static_cast<long long>(reference.Sampling());
  if (static_cast<long long>(input.Sampling()) != step) {
    problem = name + ": its sampling (" + input.Sampling().get() + ") is not that of " + refName +
              " (" + reference.Sampling().get() + ")";
    return false;
  }
  if ((input.Date().count() - reference.Date().count()) % step != 0) {
    problem = name + ": it starts off the grid of " + refName + " (" + input.Date().getstr(6) +
              " is no whole number of samplings from " + reference.Date().getstr(6) + ")";
    return false;
  }
  return true;
}

// An input's channels against the first's: the same numbers, each described alike.
bool checkChannels(const ivqr& input, const ivqr& reference, bool toFloat, std::string& problem) {
  const std::string name = input.File();
  const std::string refName = reference.File();
  for (int c = 0; c < reference.Channels(); ++c) {
    const chan& a = *reference.Chan(c);
    const int other = indexOf(input, a.Channel());
    if (other < 0) {
      problem = name + ": it has no channel " + std::to_string(a.Channel()) + ", which " + refName +
                " has";
      return false;
    }
    problem = differs(a, refName, *input.Chan(other), name, toFloat);
    if (!problem.empty()) return false;
  }
  for (int c = 0; c < input.Channels(); ++c) {
    if (indexOf(reference, input.Chan(c)->Channel()) < 0) {
      problem = name + ": its channel " + std::to_string(input.Chan(c)->Channel()) + " is not in " +
                refName;
      return false;
    }
  }
  return true;
}

// Each input on its own, and each later one against the first as given.
bool checkInputs(const std::vector<const ivqr*>& inputs, bool toFloat, std::string& problem) {
  const ivqr& reference = *inputs[0];
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!checkOwn(*inputs[i], problem)) return false;
    if (i == 0) continue;
    if (!checkGrid(*inputs[i], reference, problem) ||
        !checkChannels(*inputs[i], reference, toFloat, problem))
      return false;
  }
  return true;
}

// The inputs (as given) in time order; equal starts keep the order given, so that the
// later given wins.
std::vector<int> timeOrder(const std::vector<const ivqr*>& inputs) {
  std::vector<int> order(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return inputs[static_cast<std::size_t>(a)]->Date().count() <
           inputs[static_cast<std::size_t>(b)]->Date().count();
  });
  return order;
}

// Refuses inputs that overlap: in time order, each against the furthest end before it.
bool checkOverlaps(const std::vector<const ivqr*>& inputs, const std::vector<int>& order,
                   const std::vector<long long>& start, std::string& problem) {
  std::vector<Span> spans;
  for (int i : order) {
    const std::size_t u = static_cast<std::size_t>(i);
    spans.push_back({start[u], start[u] + inputs[u]->Length()});
  }
  const Overlap found = firstOverlap(spans);
  if (found.later < 0) return true;
  const auto input = [&](int position) {
    return inputs[static_cast<std::size_t>(order[static_cast<std::size_t>(position)])];
  };
  problem = input(found.earlier)->File() + " and " + input(found.later)->File() +
            " overlap; --overlap later lets the later one win";
  return false;
}

// Where each input's stretch of one channel lies on the output's grid.
struct Stretches {
  std::vector<long long> from, to;  // per input as given: [from, to), empty when to <= from
  long long ownEnd = 0;             // where the channel ends in the inputs
};

Stretches stretchesOf(const std::vector<const ivqr*>& inputs, const std::vector<long long>& start,
                      ChannelJoin& channel) {
  const std::size_t n = inputs.size();
  Stretches s{std::vector<long long>(n), std::vector<long long>(n), 0};
  for (std::size_t i = 0; i < n; ++i) {
    const int index = indexOf(*inputs[i], channel.number);
    channel.sources.push_back(index);
    const chan& source = *inputs[i]->Chan(index);
    s.ownEnd = std::max(s.ownEnd, start[i] + source.Length());
    s.from[i] = start[i] + source.Offset();
    s.to[i] = s.from[i] + source.Samples();
    // A stretch that begins before its input's grid index 0 is read from there on.
    s.from[i] = std::max(s.from[i], start[i]);
  }
  return s;
}

// The pieces of one channel: the stretches' ends cut the grid into segments, each owned
// by the input latest in the order that stores all of it, or by none.
void planPieces(const std::vector<const ivqr*>& inputs, const std::vector<int>& order,
                const std::vector<long long>& start, const Stretches& s, ChannelJoin& channel) {
  std::vector<long long> cuts;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (s.to[i] <= s.from[i]) continue;
    cuts.push_back(s.from[i]);
    cuts.push_back(s.to[i]);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
    int owner = -1;
    for (int i : order) {
      const std::size_t u = static_cast<std::size_t>(i);
      if (s.from[u] <= cuts[c] && cuts[c + 1] <= s.to[u]) owner = i;  // later in order wins
    }
    if (owner < 0) continue;
    const std::size_t u = static_cast<std::size_t>(owner);
    const chan& source = *inputs[u]->Chan(channel.sources[u]);
    const long long storedFrom = start[u] + source.Offset();
    Piece piece{owner, static_cast<int>(cuts[c]), static_cast<int>(cuts[c] - storedFrom),
                static_cast<int>(cuts[c + 1] - cuts[c])};
    Piece* last = channel.pieces.empty() ? nullptr : &channel.pieces.back();
    if (last != nullptr && last->input == owner && last->at + last->count == piece.at)
      last->count += piece.count;
    else
      channel.pieces.push_back(piece);
  }
}

// Only a channel's own end can give the join's end (each input's length is the largest
// end of its channels), and a channel with no pieces has it already: where no channel
// reaches the join's end, the first whose inputs end there is extended to it.
void extendToJoinEnd(const std::vector<long long>& ownEnds, JoinPlan& plan) {
  int reach = 0;
  for (const ChannelJoin& channel : plan.channels) reach = std::max(reach, channel.end);
  if (reach >= plan.length) return;
  for (std::size_t c = 0; c < plan.channels.size(); ++c) {
    if (ownEnds[c] == plan.length) {
      plan.channels[c].end = plan.length;
      return;
    }
  }
}

}  // namespace

bool planJoin(const std::vector<const ivqr*>& inputs, const JoinRules& rules, JoinPlan& plan,
              std::string& problem) {
  plan = JoinPlan();
  if (!checkInputs(inputs, rules.toFloat, problem)) return false;
  const std::size_t n = inputs.size();
  const long long step = static_cast<long long>(inputs[0]->Sampling());
  plan.order = timeOrder(inputs);
  plan.first = plan.order[0];
  const long long origin = inputs[static_cast<std::size_t>(plan.first)]->Date().count();
  // Grid index of each input's start in the output.
  std::vector<long long> start(n);
  long long end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    start[i] = (inputs[i]->Date().count() - origin) / step;
    end = std::max(end, start[i] + inputs[i]->Length());
  }
  if (end > INT_MAX) {
    problem = "The joined recording would be longer than 2147483647 samples";
    return false;
  }
  plan.length = static_cast<int>(end);
  if (!rules.overlapLater && !checkOverlaps(inputs, plan.order, start, problem)) return false;

  // Per channel, in the first input's header order: which input owns each grid index.
  const ivqr& firstInput = *inputs[static_cast<std::size_t>(plan.first)];
  std::vector<long long> ownEnds;  // per channel, where its inputs' channels end
  for (int c = 0; c < firstInput.Channels(); ++c) {
    ChannelJoin channel;
    channel.number = firstInput.Chan(c)->Channel();
    const Stretches stretches = stretchesOf(inputs, start, channel);
    planPieces(inputs, plan.order, start, stretches, channel);
    const Piece* last = channel.pieces.empty() ? nullptr : &channel.pieces.back();
    channel.end = last != nullptr ? last->at + last->count : static_cast<int>(stretches.ownEnd);
    ownEnds.push_back(stretches.ownEnd);
    plan.channels.push_back(channel);
  }
  extendToJoinEnd(ownEnds, plan);
  return true;
}

}  // namespace vqrcat
