#include "vqrcat/join_plan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>

#include "cli/number_text.h"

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
  if (a.Name() != b.Name()) return line("name", a.Name(), b.Name());
  if (a.Unit() != b.Unit()) return line("unit", a.Unit(), b.Unit());
  if (toFloat) return "";
  const auto code = [](const chan& c) {
    return std::string(c.Code() >= 0 && c.Code() < chan::codes ? chan::cod[c.Code()] : "none");
  };
  const std::string hint = "; --code f4 joins them as floats";
  if (a.Code() != b.Code()) return line("code", code(a), code(b)) + hint;
  if (!(a.Scale() == b.Scale()))
    return line("scale", cli::numberText(a.Scale()), cli::numberText(b.Scale())) + hint;
  if (!(a.Sensitivity() == b.Sensitivity()))
    return line("sensitivity", cli::numberText(a.Sensitivity()), cli::numberText(b.Sensitivity())) +
           hint;
  if (!(a.Base() == b.Base()))
    return line("base", cli::numberText(a.Base()), cli::numberText(b.Base())) + hint;
  return "";
}

// The list index of the channel numbered number in file, -1 when none has it.
int indexOf(const ivqr& file, int number) { return file.lchan(number); }

}  // namespace

bool planJoin(const std::vector<const ivqr*>& inputs, const JoinRules& rules, JoinPlan& plan,
              std::string& problem) {
  plan = JoinPlan();
  const std::size_t n = inputs.size();
  const ivqr& reference = *inputs[0];
  const std::string refName = reference.File();
  const long long step = static_cast<long long>(reference.Sampling());

  // Each input on its own, and against the first as given.
  for (std::size_t i = 0; i < n; ++i) {
    const ivqr& input = *inputs[i];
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
    if (i == 0) continue;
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
    for (int c = 0; c < reference.Channels(); ++c) {
      const chan& a = *reference.Chan(c);
      const int other = indexOf(input, a.Channel());
      if (other < 0) {
        problem = name + ": it has no channel " + std::to_string(a.Channel()) + ", which " +
                  refName + " has";
        return false;
      }
      problem = differs(a, refName, *input.Chan(other), name, rules.toFloat);
      if (!problem.empty()) return false;
    }
    for (int c = 0; c < input.Channels(); ++c) {
      if (indexOf(reference, input.Chan(c)->Channel()) < 0) {
        problem = name + ": its channel " + std::to_string(input.Chan(c)->Channel()) +
                  " is not in " + refName;
        return false;
      }
    }
  }

  // Time order; equal starts keep the order given, so that the later given wins.
  plan.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) plan.order[i] = static_cast<int>(i);
  std::stable_sort(plan.order.begin(), plan.order.end(), [&](int a, int b) {
    return inputs[static_cast<std::size_t>(a)]->Date().count() <
           inputs[static_cast<std::size_t>(b)]->Date().count();
  });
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
  if (!rules.overlapLater) {
    for (std::size_t k = 1; k < n; ++k) {
      const std::size_t a = static_cast<std::size_t>(plan.order[k - 1]);
      const std::size_t b = static_cast<std::size_t>(plan.order[k]);
      // Only neighbours in time need a look: an input that ends late overlaps the next.
      long long reach = 0;
      std::size_t reacher = a;
      for (std::size_t j = 0; j < k; ++j) {
        const std::size_t e = static_cast<std::size_t>(plan.order[j]);
        if (start[e] + inputs[e]->Length() > reach) {
          reach = start[e] + inputs[e]->Length();
          reacher = e;
        }
      }
      if (reach > start[b] && inputs[b]->Length() > 0) {
        problem = inputs[reacher]->File() + " and " + inputs[b]->File() +
                  " overlap; --overlap later lets the later one win";
        return false;
      }
    }
  }

  // Per channel: which input owns each grid index, the later in the order winning. The
  // stretches' ends cut the grid into segments, each owned by one input or none.
  const ivqr& firstInput = *inputs[static_cast<std::size_t>(plan.first)];
  std::vector<long long> ends;  // per channel, where its inputs' channels end
  for (int c = 0; c < firstInput.Channels(); ++c) {
    ChannelJoin channel;
    channel.number = firstInput.Chan(c)->Channel();
    std::vector<long long> from(n), to(n);
    std::vector<long long> cuts;
    long long ownEnd = 0;  // where the channel ends in the inputs, on the output's grid
    for (std::size_t i = 0; i < n; ++i) {
      const int index = indexOf(*inputs[i], channel.number);
      channel.sources.push_back(index);
      const chan& source = *inputs[i]->Chan(index);
      ownEnd = std::max(ownEnd, start[i] + source.Length());
      from[i] = start[i] + source.Offset();
      to[i] = from[i] + source.Samples();
      // A stretch that begins before its input's grid index 0 is read from there on.
      from[i] = std::max(from[i], start[i]);
      if (to[i] > from[i]) {
        cuts.push_back(from[i]);
        cuts.push_back(to[i]);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t s = 0; s + 1 < cuts.size(); ++s) {
      int owner = -1;
      for (int i : plan.order) {
        const std::size_t u = static_cast<std::size_t>(i);
        if (from[u] <= cuts[s] && cuts[s + 1] <= to[u]) owner = i;  // later in order wins
      }
      if (owner < 0) continue;
      const std::size_t u = static_cast<std::size_t>(owner);
      const chan& source = *inputs[u]->Chan(channel.sources[u]);
      const long long storedFrom = start[u] + source.Offset();
      Piece piece{owner, static_cast<int>(cuts[s]), static_cast<int>(cuts[s] - storedFrom),
                  static_cast<int>(cuts[s + 1] - cuts[s])};
      Piece* last = channel.pieces.empty() ? nullptr : &channel.pieces.back();
      if (last != nullptr && last->input == owner && last->at + last->count == piece.at)
        last->count += piece.count;
      else
        channel.pieces.push_back(piece);
    }
    const Piece* last = channel.pieces.empty() ? nullptr : &channel.pieces.back();
    channel.end = last != nullptr ? last->at + last->count : static_cast<int>(ownEnd);
    ends.push_back(ownEnd);
    plan.channels.push_back(channel);
  }
  // Only a channel's own end can give the join's end (each input's length is the largest
  // end of its channels), and a channel with no pieces has it already.
  int reach = 0;
  for (const ChannelJoin& channel : plan.channels) reach = std::max(reach, channel.end);
  if (reach < plan.length) {
    for (std::size_t c = 0; c < plan.channels.size(); ++c) {
      if (ends[c] == plan.length) {
        plan.channels[c].end = plan.length;
        break;
      }
    }
  }
  return true;
}

}  // namespace vqrcat
