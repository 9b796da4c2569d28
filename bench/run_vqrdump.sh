#!/bin/sh
# vqrdump on one long channel against the floors of its work, in one run, on each of a few
# CPU sets (taskset): the read floor (dd of the sample file); for --stats, --gaps and
# --plot a program that computes the same for this one file on as many threads as
# vqrdump takes (vqrdump_floor); numpy doing the same job (bench/vqrdump_python.py); and
# for --csv pandas' to_csv of the same rows. Prints each program's median wall time and
# largest peak resident memory, its ratio to its floor, and the targets.
#
# Builds vqrdump and the helpers in a Release build directory (BUILD_DIR, default
# build-bench in the source tree), writes the input under a scratch directory in TMPDIR
# (default /tmp) when it fits the free space, and removes it at the end. numpy and pandas
# (Debian python3-numpy, python3-pandas) are left out, with a line saying so, when
# /usr/bin/python3 lacks them.
#
#   bench/run_vqrdump.sh [N [RUNS [CSV_ROWS]]]
#     N samples (default 10^8, 400 MB), RUNS rounds (default 5), CSV_ROWS rows for --csv
#     and to_csv (default 2*10^6); CPUS="0-3 0,1" (the default) the taskset lists to run
#     every program on, one table each
set -eu
command -v /usr/bin/time >/dev/null || { echo "run_vqrdump.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "run_vqrdump.sh: needs taskset (util-linux)" >&2; exit 1; }
n=${1:-100000000}
runs=${2:-5}
csv_rows=${3:-2000000}
cpu_sets=${CPUS:-"0-3 0,1"}
[ "$csv_rows" -le "$n" ] || csv_rows=$n
. "$(dirname "$0")/release_build.sh"
release_build vqrdump vqrdump_make_long_channel vqrdump_floor
dump="$build_dir/bin/vqrdump"
floor="$build_dir/bench/vqrdump/vqrdump_floor"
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
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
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
  echo "$key $(((end - start) / 1000)) $(tail -n 1 "$scratch/peak") $round" >>"$scratch/figures"
}

# inner KEY COMMAND..: a Python program that times its own work and prints the seconds
# first: that time, and the peak of the whole process.
inner() {
  key=$1
  shift
  /usr/bin/time -f '%M' -o "$scratch/peak" "$@" >"$scratch/out" 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  seconds=$(awk 'NR == 1 { print $1 }' "$scratch/out")
  echo "$key $(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1e6 }') $(tail -n 1 "$scratch/peak") $round" \
    >>"$scratch/figures"
}

round() {
  for set in $cpu_sets; do
    on="taskset -c $set"
    timed "dd@$set" $on dd if="$samples" of=/dev/null bs=1M
    for mode in stats gaps plot; do
      timed "floor_$mode@$set" $on "$floor" "$mode" "$samples"
    done
    timed "stats@$set" $on "$dump" "$scratch/long" --stats
    timed "stats_json@$set" $on "$dump" "$scratch/long" --stats --json
    timed "gaps@$set" $on "$dump" "$scratch/long" --gaps
    timed "plot@$set" $on "$dump" "$scratch/long" --plot "$scratch/long.svg"
    if [ "$numpy" = yes ]; then
      inner "numpy_stats@$set" $on "$python" "$python_part" stats "$samples"
      inner "numpy_gaps@$set" $on "$python" "$python_part" gaps "$samples"
      inner "numpy_plot@$set" $on "$python" "$python_part" plot "$samples" 1000
    fi
  done
  timed csv_dd dd if="$samples" of=/dev/null bs=1M count=$((csv_rows * 4)) iflag=count_bytes
  timed csv "$dump" "$scratch/long" --csv --count "$csv_rows"
  [ "$pandas" = no ] || inner pandas "$python" "$python_part" csv "$samples" "$csv_rows" 2024-01-01 10
}

round=0
round  # unmeasured: the input into the page cache, the programs loaded
: >"$scratch/figures"
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  round
done

echo "vqrdump on one f4 channel of $n samples ($(($(wc -c <"$samples") / 1000000)) MB) in the page cache;"
echo "median wall time [range] and largest peak of $runs rounds (each program once a round, in"
echo "turn) after one unmeasured round; ratio: the median of the rounds' ratios to the program"
echo "named (paired round by round), each under taskset -c SET"
echo "load average before: $load_before"
[ "$numpy" = yes ] || echo "(numpy is missing from $python: its lines are left out)"
[ "$pandas" = yes ] || echo "(pandas is missing from $python: its line is left out)"
sort -k1,1 -k2,2n "$scratch/figures" | awk -v csv_rows="$csv_rows" -v sets="$cpu_sets" '
  { t[$1, ++k[$1]] = $2; if ($3 > peak[$1]) peak[$1] = $3; r[$1, $4] = $2; rounds[$4] = 1 }
  # The median over the rounds of the ratio of two programs measured in the same round.
  function paired(key, floor,    n, i, j, x, v) {
    n = 0
    for (i in rounds) if ((key, i) in r && (floor, i) in r) v[++n] = r[key, i] / r[floor, i]
    for (i = 2; i <= n; ++i) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; --j) v[j + 1] = v[j]; v[j + 1] = x }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function median(key) { return t[key, int((k[key] + 1) / 2)] / 1e6 }
  function line(key, label, floor) {
    if (!(key in k)) return
    s = median(key)
    printf "%-40s %8.3f [%6.3f %6.3f] %9.1f", label, s, t[key, 1] / 1e6, t[key, k[key]] / 1e6, peak[key] / 1024
    if (floor != "") printf " %8.2f  %s", paired(key, floor), floorName[floor]
    printf "\n"
  }
  function target(label, value, bound, most) {
    met = most ? value <= bound : value >= bound
    printf "  %-44s %6.2f  (at %s %s)  %s\n", label, value, most ? "most" : "least", bound, met ? "met" : "MISSED"
  }
  END {
    count = split(sets, set, " ")
    for (i = 1; i <= count; ++i) {
      c = "@" set[i]
      floorName["dd" c] = "dd"
      floorName["floor_stats" c] = "stats floor"
      floorName["floor_gaps" c] = "gaps floor"
      floorName["floor_plot" c] = "plot floor"
      floorName["stats" c] = "vqrdump --stats"
      floorName["gaps" c] = "vqrdump --gaps"
      floorName["plot" c] = "vqrdump --plot"
      printf "\ntaskset -c %s\n", set[i]
      printf "%-40s %8s %15s %9s %8s  %s\n", "program", "seconds", "range", "peak MiB", "ratio", "to"
      line("dd" c, "dd (the read floor)", "")
      line("floor_stats" c, "stats floor (vqrdump_floor stats)", "dd" c)
      line("floor_gaps" c, "gaps floor (vqrdump_floor gaps)", "dd" c)
      line("floor_plot" c, "plot floor (vqrdump_floor plot)", "dd" c)
      line("stats" c, "vqrdump --stats", "floor_stats" c)
      line("stats_json" c, "vqrdump --stats --json", "floor_stats" c)
      line("gaps" c, "vqrdump --gaps", "floor_gaps" c)
      line("plot" c, "vqrdump --plot", "floor_plot" c)
      line("numpy_stats" c, "numpy: masked statistics", "stats" c)
      line("numpy_gaps" c, "numpy: runs of undefined samples", "gaps" c)
      line("numpy_plot" c, "numpy: 1000-column envelope", "plot" c)
    }
    printf "\n%-40s %8s %15s %9s %8s  %s\n", "the first " csv_rows " rows", "seconds", "range", "peak MiB", "ratio", "to"
    floorName["csv_dd"] = "dd of their bytes"
    floorName["csv"] = "vqrdump --csv"
    line("csv_dd", "dd of their bytes", "")
    line("csv", "vqrdump --csv", "csv_dd")
    line("pandas", "pandas to_csv (default float format)", "csv")
    printf "\nTargets:\n"
    for (i = 1; i <= count; ++i) {
      c = "@" set[i]
      for (m = 1; m <= 3; ++m) {
        key = m == 1 ? "stats" : m == 2 ? "gaps" : "plot"
        target("-c " set[i] ": --" key " / " key " floor", paired(key c, "floor_" key c), 1.2, 1)
      }
      if (("numpy_stats" c) in k)
        for (m = 1; m <= 3; ++m) {
          key = m == 1 ? "stats" : m == 2 ? "gaps" : "plot"
          target("-c " set[i] ": numpy " key " / --" key, paired("numpy_" key c, key c), 5, 0)
        }
    }
    if ("pandas" in k) target("pandas to_csv / --csv", paired("pandas", "csv"), 5, 0)
  }'
echo
echo "SVG of the plot: $(wc -c <"$scratch/long.svg") bytes"
