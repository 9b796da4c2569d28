"""vqrdump's default CSV read by pandas.read_csv(parse_dates=...): every instant right.

Grids across month and year ends, with days 1 to 12 (which a day-first text puts into the
wrong month), and with fractions of a second. Arguments: VQRDUMP [EMULATOR WORDS...].
Exit status 77 (a skip) when pandas is missing, except under CI=true.
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

try:
    import pandas as pd
except ImportError:
    if os.environ.get("CI") == "true":
        raise
    print("SKIP: pandas is not installed (Debian: python3-pandas)")
    sys.exit(77)

# (name, start as the header writes it, its instant, sampling in the header's form, its
# microseconds, samples)
GRIDS = [
    ("ten_minutes_over_two_month_ends", "07.01.2024 00:00:10", "2024-01-07 00:00:10", "10m",
     600_000_000, 9000),
    ("seconds_over_a_year_end", "31.12.2023 23:58:00", "2023-12-31 23:58:00", "1s",
     1_000_000, 400),
    ("quarter_seconds", "29.02.2024 23:59:59.75", "2024-02-29 23:59:59.75", "0.25s",
     250_000, 40),
    ("milliseconds", "30.04.2024 23:59:59.995", "2024-04-30 23:59:59.995", "0.001s",
     1_000, 30),
    ("microsecond_start", "01.06.2024 00:00:00.000001", "2024-06-01 00:00:00.000001", "1d",
     86_400_000_000, 40),
]


def header(name, date, sampling, length):
    return (
        "#vqrTXT0\n[info]\n"
        f" date{{{date}}}\n sampling{{{sampling}}}\n length{{{length}}}\n file{{{name}}}\n"
        "[channel]\n"
        f" offset{{0}}\n length{{{length}}}\n channel{{1}}\n name{{v}}\n code{{f4}}\n"
        f" file{{{name}.1}}\n[]\n")


def main():
    command = sys.argv[2:] + [os.path.abspath(sys.argv[1])]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for name, date, instant, sampling, step_us, length in GRIDS:
            with open(os.path.join(scratch, name + ".vqr"), "w", encoding="ascii") as f:
                f.write(header(name, date, sampling, length))
            with open(os.path.join(scratch, name + ".1"), "wb") as f:
                f.write(struct.pack(f"<{length}f", *range(length)))
            done = subprocess.run(command + [name, "--csv"], cwd=scratch, capture_output=True,
                                  text=True, check=False)
            if done.returncode != 0:
                failures.append(f"{name}: vqrdump failed: {done.stderr}")
                continue
            frame = pd.read_csv(io.StringIO(done.stdout), parse_dates=["time"])
            expected = pd.Timestamp(instant) + pd.to_timedelta(
                [k * step_us for k in range(length)], unit="us")
            if str(frame["time"].dtype) != "datetime64[ns]":
                failures.append(f"{name}: the column is {frame['time'].dtype}")
                continue
            wrong = [(k, str(got), str(want))
                     for k, (got, want) in enumerate(zip(frame["time"], expected)) if got != want]
            if len(frame) != length or wrong:
                failures.append(f"{name}: {len(frame)} rows, wrong instants {wrong[:3]}")
            elif not frame["time"].is_monotonic_increasing:
                failures.append(f"{name}: the instants are not in order")
            else:
                first = done.stdout.splitlines()[1].split(",")[0]
                print(f"{name}: {length} instants right, the first {first}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
