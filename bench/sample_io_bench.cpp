// Samples per second through a channel's sample file, reading and writing each code.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datafile/chan.h"

namespace {

// Measures how fast a `chan` writes and reads 2^20 doubles, one benchmark per direction, repeated
// for a range of sample codes. Each run builds its values and channel before the timed loop, so
// only `rewrite` or `read` calls are timed. Both directions use one scratch directory but
// different file names.
constexpr int samples = 1 << 20;

// A scratch directory for the sample files, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vqrbench.XXXXXX").string();
    // `mkdtemp` replaces the X's in `pattern` in place, so `pattern` holds the real path only
    // after the call.
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    // The `error_code` overload reports failure without throwing, which matters in a destructor.
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  std::string base(const char* name) const { return dir + "/" + name; }

 private:
  std::string dir;
};

const Scratch& scratch() {
  // Made on the first call and destroyed at normal exit, so the directory outlives every benchmark
  // run.
  static const Scratch s;
  return s;
}

// Values that fill every code's range, with an undefined one now and then.
std::vector<double> values(int code) {
  const double amplitude = code == vqr_code::u2   ? 30000.0
                           : code == vqr_code::u3 ? 8e6
                           : code == vqr_code::u4 ? 2e9
                                                  : 1e6;
  std::vector<double> v(samples);
  // Indices 999, 1999 and so on get 1e39, above the largest float (about 3.4e38): 1048 of the
  // 1048576 values.
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = i % 1000 == 999 ? 1e39 : amplitude * std::sin(static_cast<double>(i) * 0.001) + 0.25;
  return v;
}

void BM_write(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const std::vector<double> v = values(code);
  chan c(scratch().base("write"), code, code, 0, vqr_mode::create);
  c.Scale(0.5);
  for (auto _ : state) {
    // Overwrites the same stretch: one seek and block writes per call.
    if (c.rewrite(samples, v.data(), 0) > 0) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * samples);
  state.SetLabel(chan::cod[code]);
}

void BM_read(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const std::vector<double> v = values(code);
  chan c(scratch().base("read"), code, code, 0, vqr_mode::create);
  c.Scale(0.5);
  // Fills the file once, untimed; an error here keeps the loop below from running.
  if (c.write(samples, v.data()) != vqr_status::ok) state.SkipWithError("setup write failed");
  std::vector<double> buffer(samples);
  for (auto _ : state) {
    if (c.read(samples, buffer.data(), 0) > 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * samples);
  state.SetLabel(chan::cod[code]);
}

}  // namespace

// `DenseRange` includes both ends and steps by 1; each value arrives as `state.range(0)`.
BENCHMARK(BM_write)->DenseRange(vqr_code::u2, vqr_code::f4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read)->DenseRange(vqr_code::u2, vqr_code::f4)->Unit(benchmark::kMillisecond);
