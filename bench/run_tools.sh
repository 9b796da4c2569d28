#!/bin/sh
# Builds the benchmark of vqrcp and vqrcat in a Release build directory and runs it: a
# copy of a recording against cp --reflink=never and sync -f, a cut of half of it against
# the write limit, and a join of daily recordings against cat and sync -f, one table with
# the file system named. Arguments go to the benchmark (--runs R, --samples N, --days D,
# --dir PARENT); BUILD_DIR chooses the build directory (default build-bench in the source
# tree).
set -eu
. "$(dirname "$0")/release_build.sh"
release_build tools_bench
exec "$build_dir/bench/tools/tools_bench" "$@"
