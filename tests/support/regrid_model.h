// The re-gridding to one second as plainly as it can be said, the model that the tool's
// tests and the conversion fuzzer compare the tool's output with.
#ifndef VQR_TESTS_SUPPORT_REGRID_MODEL_H
#define VQR_TESTS_SUPPORT_REGRID_MODEL_H

#include <cstddef>
#include <vector>

namespace regrid_model {

// outLength seconds, every one undefined, then input sample i written at the whole second
// at or before its instant, i * sampling microseconds, in input order, so that the later
// of two samples within one second wins.
template <class T>
std::vector<T> oneSecond(const std::vector<T>& input, long long sampling, long long outLength,
                         T undefined) {
  std::vector<T> out(static_cast<std::size_t>(outLength), undefined);
  for (std::size_t i = 0; i < input.size(); ++i)
    out.at(static_cast<std::size_t>(static_cast<long long>(i) * sampling / 1000000)) = input[i];
  return out;
}

}  // namespace regrid_model

#endif  // VQR_TESTS_SUPPORT_REGRID_MODEL_H
