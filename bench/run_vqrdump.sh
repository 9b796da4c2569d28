#!/bin/sh
# vqrdump on one long channel against the floors of its work, in one run: the read floor
# (dd of the sample file), a plain C++ loop over the same file that decodes each sample,
# passes over the undefined ones and keeps a minimum, a maximum and a sum
# (vqrdump_read_loop), numpy's fromfile plus masked statistics, and for --csv pandas'
# to_csv of the same rows. Prints each program's median wall time and largest peak
# resident memory, its ratio to dd and to the plain loop, and the targets.
#
# Builds vqrdump and the helpers in a Release build directory (BUILD_DIR, default
# build-bench in the source tree), writes the input under a scratch directory in TMPDIR
# (default /tmp) when it fits the free space, and removes it at the end. numpy and pandas
# (Debian python3-numpy, python3-pandas) are left out, with a line saying so, when
# /usr/bin/python3 lacks them.
#
#   bench/run_vqrdump.sh [N [RUNS [CSV_ROWS]]]
#     N samples (default 10^8, 400 MB), RUNS rounds (default 3), CSV_ROWS rows for --csv
#     and to_csv (default 2*10^6)
set -eu
command -v /usr/bin/time >/dev/null || { echo "run_vqrdump.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
n=${1:-100000000}
runs=${2:-3}
csv_rows=${3:-2000000}
[ "$csv_rows" -le "$n" ] || csv_rows=$n
. "$(dirname "$0")/release_build.sh"
release_build vqrdump vqrdump_make_long_channel vqrdump_read_loop
dump="$build_dir/bin/vqrdump"
loop="$build_dir/bench/vqrdump/vqrdump_read_loop"
python_part="$source_dir/bench/vqrdump_python.py"
python=/usr/bin/python3
numpy=no
pandas=no
if "$python" -c 'import numpy' 2>/dev/null; then numpy=yes; fi
if "$python" -c 'import numpy, pandas' 2>/dev/null; then pandas=yes; fi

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
samples="$scratch/long.1"

# timed KEY COMMAND..: one run, its wall time in microseconds (from the clock around it)
# and its peak in KiB appended to the figures; the output is dropped.
timed() {
  key=$1
  shift
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$scratch/peak" "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$key $(((end - start) / 1000)) $(tail -n 1 "$scratch/peak")" >>"$scratch/figures"
}

# inner KEY COMMAND..: a Python program that times its own work and prints the seconds
# first: that time, and the peak of the whole process.
inner() {
  key=$1
  shift
  /usr/bin/time -f '%M' -o "$scratch/peak" "$@" >"$scratch/out" 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  seconds=$(awk 'NR == 1 { print $1 }' "$scratch/out")
  echo "$key $(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1e6 }') $(tail -n 1 "$scratch/peak")" \
    >>"$scratch/figures"
}

round() {
  timed dd dd if="$samples" of=/dev/null bs=1M
  timed loop "$loop" "$samples"
  timed stats "$dump" "$scratch/long" --stats
  timed stats_json "$dump" "$scratch/long" --stats --json
  timed gaps "$dump" "$scratch/long" --gaps
  timed plot "$dump" "$scratch/long" --plot "$scratch/long.svg"
  [ "$numpy" = no ] || inner numpy "$python" "$python_part" stats "$samples"
  timed csv_dd dd if="$samples" of=/dev/null bs=1M count=$((csv_rows * 4)) iflag=count_bytes
  timed csv "$dump" "$scratch/long" --csv --count "$csv_rows"
  [ "$pandas" = no ] || inner pandas "$python" "$python_part" csv "$samples" "$csv_rows" 2024-01-01 10
}

round  # unmeasured: the input into the page cache, the programs loaded
: >"$scratch/figures"
i=0
while [ "$i" -lt "$runs" ]; do
  round
  i=$((i + 1))
done

echo "vqrdump on one f4 channel of $n samples ($(($(wc -c <"$samples") / 1000000)) MB) in the page cache;"
echo "median wall time and largest peak of $runs rounds (each program once a round, in turn)"
echo "after one unmeasured round; / dd and / loop: the time over that of dd and of the plain loop"
[ "$numpy" = yes ] || echo "(numpy is missing from $python: its line is left out)"
[ "$pandas" = yes ] || echo "(pandas is missing from $python: its line is left out)"
echo
sort -k1,1 -k2,2n "$scratch/figures" | awk -v csv_rows="$csv_rows" '
  { t[$1, ++k[$1]] = $2; if ($3 > peak[$1]) peak[$1] = $3 }
  function median(key) { return t[key, int((k[key] + 1) / 2)] / 1e6 }
  function line(key, label, floor) {
    if (!(key in k)) return
    s = median(key)
    printf "%-38s %9.3f %10.1f %8.2f", label, s, peak[key] / 1024, s / median(floor)
    if (floor == "dd") printf " %8.2f", s / median("loop")
    printf "\n"
  }
  function target(label, value, bound, most) {
    met = most ? value <= bound : value >= bound
    printf "  %-36s %6.2f  (at %s %s)  %s\n", label, value, most ? "most" : "least", bound, met ? "met" : "MISSED"
  }
  END {
    printf "%-38s %9s %10s %8s %8s\n", "program", "seconds", "peak MiB", "/ dd", "/ loop"
    line("dd", "dd (the read floor)", "dd")
    line("loop", "plain loop (decode, min, max, sum)", "dd")
    line("stats", "vqrdump --stats", "dd")
    line("stats_json", "vqrdump --stats --json", "dd")
    line("gaps", "vqrdump --gaps", "dd")
    line("plot", "vqrdump --plot", "dd")
    line("numpy", "numpy fromfile + masked statistics", "dd")
    printf "\n%-38s %9s %10s %8s\n", "the first " csv_rows " rows", "seconds", "peak MiB", "/ dd"
    line("csv_dd", "dd of their bytes", "csv_dd")
    line("csv", "vqrdump --csv", "csv_dd")
    line("pandas", "pandas to_csv (default float format)", "csv_dd")
    printf "\nTargets:\n"
    for (m = 1; m <= 3; ++m) {
      key = m == 1 ? "stats" : m == 2 ? "gaps" : "plot"
      target("--" key " / plain loop", median(key) / median("loop"), 1.5, 1)
    }
    if ("numpy" in k)
      for (m = 1; m <= 3; ++m) {
        key = m == 1 ? "stats" : m == 2 ? "gaps" : "plot"
        target("numpy / --" key, median("numpy") / median(key), 5, 0)
      }
    if ("pandas" in k) target("pandas to_csv / --csv", median("pandas") / median("csv"), 5, 0)
  }'
echo
echo "SVG of the plot: $(wc -c <"$scratch/long.svg") bytes"
