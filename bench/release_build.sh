# Sourced by the benchmark scripts: configures a Release build with the benchmarks
# (BUILD_DIR, default build-bench in the source tree) and builds the targets named.
# Sets source_dir and build_dir.
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$source_dir/build-bench"}

release_build() {
  jobs=$(nproc 2>/dev/null || echo 2)
  [ "$jobs" -gt 8 ] && jobs=8
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVQR_BUILD_BENCH=ON \
    -DVQR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target "$@" >/dev/null
}
