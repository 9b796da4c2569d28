/*
 * Builds an output channel in steps: addLike creates it with the source's description, then
 * appendStored and appendMarkers extend it with copied samples or undefined values. Both treat a
 * count of zero or less as done, touching neither channel.
 */
#include "copying/stored_copy.h"

#include <algorithm>

namespace copying {

chan* addLike(vqr& output, const chan& source, int number, int offset) {
  chan* target = output.add(number, source.Code(), offset);
  if (target == nullptr) return nullptr;
  target->Name(source.Name()).Unit(source.Unit()).Comment(source.Comment());
  target->Scale(source.Scale()).Sensitivity(source.Sensitivity()).Base(source.Base());
  target->Rotation(source.Rotation()).Delay(source.Delay());
  return target;
}

Appended appendStored(chan& source, int first, int count, chan& target) {
  if (count <= 0) return Appended::done;
  switch (target.copyStored(source, first, count)) {
    case vqr_status::ok:
      return Appended::done;
    case vqr_status::readFailed:
      return Appended::readFailed;
    // Any status other than ok and readFailed counts as a failure of the target.
    default:
      return Appended::writeFailed;
  }
}

Appended appendMarkers(chan& target, int count) {
  if (count <= 0) return Appended::done;
  constexpr int blockSamples = 1 << 18;
  // One block is encoded once and written repeatedly: a count of 600000 goes out as 262144, 262144
  // and 75712 samples.
  const int n = std::min(count, blockSamples);
  const std::vector<double> undefined(static_cast<std::size_t>(n), UNDEF::Undef);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(n) * 4);
  if (!target.encode(n, undefined.data(), bytes.data())) return Appended::writeFailed;
  for (int left = count; left > 0; left -= n)
    if (target.writeEncoded(std::min(left, n), bytes.data()) != vqr_status::ok)
      return Appended::writeFailed;
  return Appended::done;
}

}  // namespace copying
