#!/bin/sh
# Builds the conversion benchmark in a Release build directory and runs it: vqr2sec
# against the sequential and the parallel write limit for inputs of growing size, and on
# one CPU (the first that it may use), one table; then the peak memory of a far sample
# and of 2,000 channels. Arguments go to the benchmark (--runs R, --sizes N1,N2,.., --dir PARENT);
# BUILD_DIR chooses the build directory (default build-bench in the source tree).
set -eu
command -v taskset >/dev/null || { echo "run_conversion.sh: needs taskset (util-linux)" >&2; exit 1; }
. "$(dirname "$0")/release_build.sh"
release_build conversion_bench
exec "$build_dir/bench/conversion/conversion_bench" "$@"
