#!/bin/sh
# Builds the conversion benchmark in a Release build directory and runs it: vqr2sec
# against the sequential and the parallel write limit for inputs of growing size, and on
# one CPU (taskset -c 0), one table; then the peak memory of a far sample and of 2,000
# channels. Arguments go to the benchmark (--runs R, --sizes N1,N2,.., --dir PARENT);
# BUILD_DIR chooses the build directory (default build-bench in the source tree).
set -eu
command -v taskset >/dev/null || { echo "run_conversion.sh: needs taskset (util-linux)" >&2; exit 1; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-"$source_dir/build-bench"}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVQR_BUILD_BENCH=ON \
  -DVQR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs" --target conversion_bench >/dev/null
exec "$build_dir/bench/conversion/conversion_bench" "$@"
