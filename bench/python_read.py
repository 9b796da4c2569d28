#!/usr/bin/python3
"""Reading through the Python module against numpy: 4 channels of N samples (u2, u3, u4,
f4, each with its own calibration) read into float64 arrays by DataFile.read, and into a
DataFrame by to_pandas(), against numpy.fromfile of the same sample files plus the same
calibration arithmetic (and NaN for the undefined markers) in numpy.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_read.py [--samples N] [--runs R] [--dir D]

The files are read once before the runs, so every run reads from the page cache; the
three take turns, and the times are medians of R runs.
"""
import argparse
import statistics
import tempfile
import time

import numpy as np

import vqr

CODES = ["u2", "u3", "u4", "f4"]
SCALES = [0.01, 0.001, 1e-6, 1.0]
BASES = [0.0, 1000.0, -5.0, 0.0]
ZERO = {"u2": 32767.0, "u3": 8388607.0, "u4": 2147483647.0, "f4": 0.0}
MARKER = {"u2": 0xFFFF, "u3": 0xFFFFFF, "u4": 0xFFFFFFFF}


def make(base, n):
    rng = np.random.default_rng(1)
    values = []
    for scale, code in zip(SCALES, CODES):
        v = np.round(rng.normal(0, 1000 if code != "u2" else 100, n), 2)
        v[::1000] = np.nan
        values.append(v)
    vqr.write(base, np.datetime64("2020-01-01"), 10, values, names=CODES, code=CODES,
              scale=SCALES, base=BASES)


def numpy_read(base):
    """What a numpy program does with the same files: load, calibrate, mark undefined."""
    out = []
    for i, (code, scale, offset) in enumerate(zip(CODES, SCALES, BASES), start=1):
        path = f"{base}.{i}"
        if code == "u3":
            b = np.fromfile(path, dtype=np.uint8).reshape(-1, 3).astype(np.uint32)
            raw = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        elif code == "f4":
            raw = np.fromfile(path, dtype="<f4")
        else:
            raw = np.fromfile(path, dtype="<u2" if code == "u2" else "<u4")
        values = (raw - ZERO[code]) * scale + offset
        undefined = raw >= np.float32(1.5e38) if code == "f4" else raw == MARKER[code]
        values[undefined] = np.nan
        out.append(values)
    return out


def module_read(base):
    with vqr.open(base) as f:
        return [f.read(i) for i in range(4)]


def module_pandas(base):
    with vqr.open(base) as f:
        return f.to_pandas()


def median_times(works, runs):
    """Median time of each work; the works take turns, so that a change of the machine's
    load falls on all of them alike."""
    times = [[] for _ in works]
    for _ in range(runs):
        for work, spent in zip(works, times):
            t = time.perf_counter()
            work()
            spent.append(time.perf_counter() - t)
    return [statistics.median(spent) for spent in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--samples", type=int, default=2_000_000)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--dir")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=args.dir) as scratch:
        base = f"{scratch}/bench"
        make(base, args.samples)
        ours, theirs = module_read(base), numpy_read(base)
        for a, b in zip(ours, theirs):  # the same values, or the comparison means nothing
            np.testing.assert_allclose(a, b, rtol=1e-12, atol=1e-9)
        reference, read, pandas = median_times(
            [lambda: numpy_read(base), lambda: module_read(base), lambda: module_pandas(base)],
            args.runs)
    print(f"4 channels (u2, u3, u4, f4) of {args.samples} samples into float64, "
          f"median of {args.runs} runs")
    print(f"  numpy.fromfile + calibration   {reference * 1e3:8.2f} ms")
    print(f"  DataFile.read, 4 channels      {read * 1e3:8.2f} ms  {read / reference:5.2f} x  (at most 1.2)"
          f"  {'met' if read <= 1.2 * reference else 'MISSED'}")
    print(f"  DataFile.to_pandas()           {pandas * 1e3:8.2f} ms  {pandas / reference:5.2f} x  (at most 1.5)"
          f"  {'met' if pandas <= 1.5 * reference else 'MISSED'}")


if __name__ == "__main__":
    main()
