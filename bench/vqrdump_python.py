#!/usr/bin/python3
"""What a numpy or pandas program does with the long channel of bench/run_vqrdump.sh,
timed inside the program and printed in seconds (run_vqrdump.sh measures the peak):

    vqrdump_python.py stats SAMPLE_FILE
        numpy.fromfile of the f4 sample file, as float64, masked where undefined, and the
        statistics that vqrdump --stats prints: count, minimum, maximum, mean and the
        sample standard deviation. The time includes the read.
    vqrdump_python.py gaps SAMPLE_FILE
        numpy.fromfile of the sample file and the runs of undefined samples that vqrdump
        --gaps lists: the first and last index of each, their number and samples.
    vqrdump_python.py plot SAMPLE_FILE COLUMNS
        numpy.fromfile of the sample file, as float64 with NaN where undefined, and the
        least and greatest defined sample of each of COLUMNS equal shares (the envelope
        of vqrdump --plot), by fmin.reduceat and fmax.reduceat.
    vqrdump_python.py csv SAMPLE_FILE ROWS START SAMPLING_MS
        a DataFrame of the first ROWS samples (undefined as NaN) indexed by their instants,
        built untimed, then DataFrame.to_csv to /dev/null with pandas' default float
        format: the time of to_csv alone.
"""
import sys
import time

import numpy as np

UNDEFINED_FROM = np.float32(1.5e38)  # an f4 sample at or above this is undefined


def stats(path):
    start = time.perf_counter()
    raw = np.fromfile(path, dtype="<f4")
    values = np.ma.masked_greater_equal(raw.astype(np.float64), UNDEFINED_FROM)
    result = (values.count(), values.min(), values.max(), values.mean(), values.std(ddof=1))
    seconds = time.perf_counter() - start
    print(f"{seconds:.4f}", *result, file=sys.stdout)


def gaps(path):
    start = time.perf_counter()
    raw = np.fromfile(path, dtype="<f4")
    undefined = np.empty(raw.size + 2, dtype=np.int8)
    undefined[0] = undefined[-1] = 0
    np.greater_equal(raw, UNDEFINED_FROM, out=undefined[1:-1].view(bool))
    change = np.diff(undefined)
    firsts = np.flatnonzero(change == 1)
    lasts = np.flatnonzero(change == -1) - 1
    result = (firsts.size, int((lasts - firsts + 1).sum()))
    seconds = time.perf_counter() - start
    print(f"{seconds:.4f}", *result, file=sys.stdout)


def plot(path, columns):
    start = time.perf_counter()
    raw = np.fromfile(path, dtype="<f4")
    values = raw.astype(np.float64)
    values[raw >= UNDEFINED_FROM] = np.nan
    firsts = (np.arange(columns, dtype=np.int64) * raw.size + columns - 1) // columns
    low = np.fmin.reduceat(values, firsts)
    high = np.fmax.reduceat(values, firsts)
    seconds = time.perf_counter() - start
    print(f"{seconds:.4f}", float(np.nansum(high - low)), file=sys.stdout)


def csv(path, rows, first, sampling_ms):
    import pandas as pd

    raw = np.fromfile(path, dtype="<f4", count=rows)
    values = raw.astype(np.float64)
    values[raw >= UNDEFINED_FROM] = np.nan
    index = pd.date_range(first, periods=rows, freq=f"{sampling_ms}ms", name="time")
    frame = pd.DataFrame({"signal": values}, index=index)
    start = time.perf_counter()
    frame.to_csv("/dev/null")
    print(f"{time.perf_counter() - start:.4f}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "stats":
        stats(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "gaps":
        gaps(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "plot":
        plot(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 6 and sys.argv[1] == "csv":
        csv(sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]))
    else:
        sys.exit(__doc__)
