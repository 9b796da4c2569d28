#include "vqrcp/plan.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace vqrcp {

bool sharedNumbers(const ivqr& file) {
  std::set<int> numbers;
  for (int i = 0; i < file.Channels(); ++i)
    if (!numbers.insert(file.Chan(i)->Channel()).second) return true;
  return false;
}

CopyPlan planCopy(const ivqr& input, const std::vector<int>& chosen, bool renumber,
                  const cli::Rows& rows) {
  CopyPlan plan;
  plan.first = rows.first;
  plan.length = rows.count();
  const std::int64_t windowEnd = std::int64_t(rows.first) + plan.length;
  int longest = -1;  // list index in plan.channels of the stretch that ends last
  int longestEnd = 0;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const chan& source = *input.Chan(chosen[k]);
    ChannelCopy copy;
    copy.source = chosen[k];
    copy.number = renumber ? static_cast<int>(k) + 1 : source.Channel();
    // 64 bits: a stretch may end anywhere up to INT_MAX, and a window past it.
    const std::int64_t from = std::max<std::int64_t>(source.Offset(), rows.first);
    const std::int64_t to = std::min<std::int64_t>(source.Length(), windowEnd);
    if (to > from && plan.length > 0) {
      copy.offset = static_cast<int>(from - rows.first);
      copy.first = static_cast<int>(from - source.Offset());
      copy.count = static_cast<int>(to - from);
    }
    const int end = copy.count > 0 ? copy.offset + copy.count : 0;
    if (vqr_code::stored(source.Code()) && (longest < 0 || end > longestEnd)) {
      longest = static_cast<int>(plan.channels.size());
      longestEnd = end;
    }
    plan.channels.push_back(copy);
  }
  if (longest >= 0 && longestEnd < plan.length) {
    ChannelCopy& last = plan.channels[static_cast<std::size_t>(longest)];
    if (last.count == 0) last.offset = plan.length - 1;
    last.markers = plan.length - (last.count == 0 ? last.offset : last.offset + last.count);
  } else if (longest < 0 && !plan.channels.empty()) {
    // Only txt channels, which store nothing and so no marker either: a channel that
    // stores nothing ends at its offset, which keeps the length.
    plan.channels.front().offset = plan.length;
  }
  return plan;
}

}  // namespace vqrcp
