#!/bin/sh
# vqrdump on one long channel: the wall time and the peak resident memory of --stats,
# --stats --json and --plot, each the median and the largest of RUNS runs. Builds
# vqrdump and the input generator in a Release build directory (BUILD_DIR, default
# build-bench in the source tree), writes the input under a scratch directory in TMPDIR
# (default /tmp) when it fits the free space, and removes it at the end.
#
#   bench/run_vqrdump.sh [N [RUNS]]    (default N = 10^8 samples, 400 MB; RUNS = 3)
set -eu
command -v /usr/bin/time >/dev/null || { echo "run_vqrdump.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
n=${1:-100000000}
runs=${2:-3}
. "$(dirname "$0")/release_build.sh"
release_build vqrdump vqrdump_make_long_channel
dump="$build_dir/vqrdump/vqrdump"

parent=${TMPDIR:-/tmp}
need_kib=$((n * 4 / 1024 + 65536))
free_kib=$(df -Pk "$parent" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "run_vqrdump.sh: $n samples need $need_kib KiB in $parent, $free_kib KiB are free" >&2
  exit 1
fi
scratch=$(mktemp -d "$parent/vqrdump-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build_dir/bench/vqrdump/vqrdump_make_long_channel" "$scratch/long" "$n"

echo "vqrdump on one f4 channel of $n samples ($(($(wc -c <"$scratch/long.1") / 1000000)) MB),"
echo "median wall time and largest peak of $runs runs after one unmeasured run"
printf '%-24s %10s %14s\n' mode seconds "peak MiB"
for mode in "--stats" "--stats --json" "--plot $scratch/long.svg"; do
  # shellcheck disable=SC2086 # the mode is words
  "$dump" "$scratch/long" $mode >/dev/null
  : >"$scratch/figures"
  i=0
  while [ "$i" -lt "$runs" ]; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %M' -a -o "$scratch/figures" "$dump" "$scratch/long" $mode >/dev/null
    i=$((i + 1))
  done
  seconds=$(sort -n "$scratch/figures" | awk '{ s[NR] = $1 } END { print s[int((NR + 1) / 2)] }')
  peak=$(awk '$2 > m { m = $2 } END { printf "%.1f", m / 1024 }' "$scratch/figures")
  printf '%-24s %10s %14s\n' "${mode%% /*}" "$seconds" "$peak"
done
echo "SVG of the plot: $(wc -c <"$scratch/long.svg") bytes"
