#!/bin/sh
# Builds the benchmark of durable samples in a Release build directory and runs it:
# vqr2sec, vqrcp and vqrcat as built here and as built in BEFORE_DIR (a Release build of
# the tree before its sample files were synced), against the durable and the page-cache
# write floors, one table. Arguments go to the benchmark (--runs R, --samples N, --copy N,
# --days D, --dir PARENT); BUILD_DIR chooses the build directory (default build-bench in
# the source tree).
set -eu
: "${BEFORE_DIR:?BEFORE_DIR must name a build directory of the tree before durable samples}"
. "$(dirname "$0")/release_build.sh"
release_build durable_bench
exec "$build_dir/bench/durable/durable_bench" --before "$BEFORE_DIR" "$@"
