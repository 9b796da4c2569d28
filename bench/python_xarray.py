#!/usr/bin/python3
"""The xarray engine "vqr" against xarray's netCDF engine on the same data, in one run:

- open: xr.open_dataset of 4 channels x N samples (codes u2, u3, u4, f4), against the
  same Dataset written by xarray's to_netcdf (netCDF4/HDF5, float64) and opened again;
- load: the full load of every variable of the two;
- mfdataset: xr.open_mfdataset of D day recordings of 6 channels (one sample a minute),
  against the same days as netCDF files, combined along time the same way;
- month: a month of D2 day recordings (default 30) of 6 channels at 10 s, from open to
  the result of resample(time="10min").mean(), by each way: the engine "vqr" the way the
  README recommends (open_dataset of the list of days, which joins them into one Dataset,
  load, then resample, its mean by flox's own engine, mean(engine="flox"), where flox is
  installed), the same with xarray's default engine and with chunks=, open_mfdataset of the days loaded and with
  chunks= (dask arrays, resampled by dask) through each engine, the same means by
  coarsen(time=60) of the joined days, and pandas from vqr.open(...).to_pandas() of
  each day, concatenated;
- window: the peak memory of a child process that opens a recording and reads a window of
  10^4 samples, for recordings of growing size (it must not grow with them).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_xarray.py [--samples N] [--days D] [--month-days D2] [--runs R] [--dir DIR] [--month-only]

Everything is read once before the runs, so every run reads from the page cache; the two
engines take turns and the times are medians of R runs. Standard error is sent to
/dev/null for both while they run: Debian's netCDF library prints HDF5 diagnostics on some
opens. Targets: open at most 0.1x, load at most 1.0x, mfdataset at most 0.5x the netCDF
engine's time; the month's resample the recommended way at most 2x pandas' time and at
most the netCDF engine's best way; the window read's growth of the peak the same within 1 MiB for every size.
"""
import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import xarray as xr

import vqr

CODES = ["u2", "u3", "u4", "f4"]
SCALES = [0.01, 0.001, 1e-6, 1.0]
BASES = [0.0, 1000.0, -5.0, 0.0]


@contextlib.contextmanager
def quiet_stderr():
    sys.stderr.flush()
    saved = os.dup(2)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 2)
    try:
        yield
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        os.close(devnull)


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def timings(runs, actions):
    """The times of runs runs of each action, the actions taking turns."""
    times = {name: [] for name in actions}
    with quiet_stderr():
        for name, action in actions.items():  # once unmeasured: page cache, imports
            action()
        for _ in range(runs):
            for name, action in actions.items():
                times[name].append(timed(action))
    return times


def medians(runs, actions):
    """The median time of each action, the actions taking turns."""
    return {name: statistics.median(t) for name, t in timings(runs, actions).items()}


def make_recording(base, n, channels=4, start="2020-01-01", sampling=10, bases=BASES):
    rng = np.random.default_rng(1)
    values = []
    for i in range(channels):
        v = np.round(rng.normal(0, 100, n), 2)
        v[::1000] = np.nan
        values.append(v)
    vqr.write(base, np.datetime64(start), sampling, values, names=[f"c{i}" for i in range(channels)],
              code=[CODES[i % 4] for i in range(channels)],
              scale=[SCALES[i % 4] for i in range(channels)],
              base=[bases[i % 4] for i in range(channels)])
    return str(base) + ".vqr"


def load(path, **kw):
    with xr.open_dataset(path, **kw) as ds:
        ds.load()


def open_only(path, **kw):
    xr.open_dataset(path, **kw).close()


def mfdataset(paths, **kw):
    xr.open_mfdataset(paths, combine="by_coords", **kw).close()


def month_resample(paths, engine, chunks):
    """A month's 10-minute means through open_mfdataset of the days: loaded (chunks None:
    .load(), then resample in memory) or chunked (dask arrays, resampled by dask)."""
    kw = {} if chunks is None else {"chunks": chunks}
    with xr.open_mfdataset(paths, engine=engine, combine="by_coords", **kw) as ds:
        if chunks is None:
            ds = ds.load()
        return ds.resample(time="10min").mean().compute()


def month_joined(paths, chunks, **mean):
    """The days opened as one Dataset (the engine joins them), loaded (chunks None) or
    chunked, then resampled; mean: the keywords of the mean (engine="flox" is the way the
    README recommends where flox is installed: its reduction of sorted groups, as the
    windows of a resample are)."""
    kw = {} if chunks is None else {"chunks": chunks}
    with xr.open_dataset(paths, engine="vqr", **kw) as ds:
        if chunks is None:
            ds = ds.load()
        return ds.resample(time="10min").mean(**mean).compute()


def month_coarsened(paths):
    """The same means on the joined grid by coarsen: 60 samples of 10 s from midnight are
    the windows of resample, labelled by their middle instants."""
    with xr.open_dataset(paths, engine="vqr") as ds:
        return ds.load().coarsen(time=60, boundary="trim").mean()


def month_pandas(paths):
    import pandas as pd

    frames = [vqr.open(p).to_pandas() for p in paths]
    return pd.concat(frames).resample("10min").mean()


def make_days(directory, name, first, days, sampling):
    """days day recordings of 6 channels from the day first, one sample each sampling
    seconds, named NAME followed by the day's number, and their netCDF copies: the
    headers and the netCDF files."""
    paths, paths_nc = [], []
    for d in range(days):
        start = str(np.datetime64(first) + np.timedelta64(d, "D"))
        base = os.path.join(directory, f"{name}{d:03}")
        paths.append(make_recording(base, 86400 // sampling, channels=6, start=start,
                                    sampling=sampling))
        paths_nc.append(base + ".nc")
        with quiet_stderr():
            xr.open_dataset(paths[-1]).to_netcdf(paths_nc[-1])
    return paths, paths_nc


def month_rows(directory, days, runs):
    paths, paths_nc = make_days(directory, "month", "2021-03-01", days, 10)
    day = {"time": 8640}
    # The same means every way (NaN where a window holds no sample).
    a = month_joined(paths, None)
    b = month_pandas(paths)
    c = month_resample(paths, "vqr", None)
    d = month_coarsened(paths)
    for name in b.columns:
        assert np.allclose(a[name].values, b[name].values, equal_nan=True)
        assert np.array_equal(a[name].values, c[name].values, equal_nan=True)
        assert np.allclose(a[name].values, d[name].values, equal_nan=True)
    ways = {}
    if has_flox():
        e = month_joined(paths, None, engine="flox")
        for name in b.columns:
            assert np.allclose(a[name].values, e[name].values, equal_nan=True)
        ways["vqr joined, flox's engine"] = lambda: month_joined(paths, None, engine="flox")
    return timings(runs, {
        **ways,
        "vqr joined": lambda: month_joined(paths, None),
        "vqr joined chunks=": lambda: month_joined(paths, day),
        "vqr mfdataset loaded": lambda: month_resample(paths, "vqr", None),
        "netCDF mfdataset loaded": lambda: month_resample(paths_nc, "netcdf4", None),
        "vqr mfdataset chunks=": lambda: month_resample(paths, "vqr", day),
        "netCDF mfdataset chunks=": lambda: month_resample(paths_nc, "netcdf4", day),
        "vqr joined coarsen(time=60)": lambda: month_coarsened(paths),
        "pandas": lambda: month_pandas(paths),
    })


def has_flox():
    try:
        import flox  # noqa: F401  (xarray's groupby and resample use it when present)
        return True
    except ImportError:
        return False


def month_report(directory, days, runs):
    if has_flox():
        import flox
        flox_note = "flox " + flox.__version__
    else:
        flox_note = "without flox"
    print(f"a month: {days} days x 6 channels at 10 s, resample(time=\"10min\")"
          f".mean() from open to result ({flox_note}), median of {runs} runs")
    times = month_rows(directory, days, runs)
    t = {name: statistics.median(runs) for name, runs in times.items()}
    print(f"  {'seconds':<28} {'median':>9}   {'range':<17} {'x pandas':>8}")
    for name, seconds in t.items():
        spread = f"{min(times[name]):.4f}-{max(times[name]):.4f}"
        print(f"  {name:<28} {seconds:9.4f}   {spread:<17} {seconds / t['pandas']:8.2f}")
    recommended = "vqr joined, flox's engine" if has_flox() else "vqr joined"
    rec = t[recommended]
    best_nc = min(t["netCDF mfdataset loaded"], t["netCDF mfdataset chunks="])
    print(f"  the recommended way ({recommended})")
    print(f"  the recommended way / pandas                {rec / t['pandas']:6.2f}  (at most 2)  "
          f"{'ok' if rec <= 2 * t['pandas'] else 'MISSED'}")
    print(f"  the recommended way / netCDF's best way     {rec / best_nc:6.2f}  (at most 1)  "
          f"{'ok' if rec <= best_nc else 'MISSED'}")


WINDOW_SLACK_KIB = 1024
WINDOW_CHILD = """
import sys
import xarray as xr

def status(key):
    with open("/proc/self/status") as f:
        return int(next(line for line in f if line.startswith(key)).split()[1])

ds = xr.open_dataset(sys.argv[1], engine="vqr")
with open("/proc/self/clear_refs", "w") as f:  # the peak starts again from here
    f.write("5")
before = status("VmRSS:")
values = ds["c3"][int(sys.argv[2]):int(sys.argv[2]) + 10000].values
print(status("VmHWM:") - before, status("VmHWM:"))
"""


def window_peaks(directory, sizes):
    peaks = []
    for n in sizes:
        path = make_recording(os.path.join(directory, f"w{n}"), n)
        done = subprocess.run([sys.executable, "-c", WINDOW_CHILD, path, str(n // 2)],
                              capture_output=True, text=True, check=True)
        grown, peak = map(int, done.stdout.split())
        peaks.append((n, grown, peak))
        for f in os.listdir(directory):
            if f.startswith(f"w{n}."):
                os.unlink(os.path.join(directory, f))
    return peaks


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--samples", type=int, default=10**7)
    parser.add_argument("--days", type=int, default=365)
    parser.add_argument("--month-days", type=int, default=30)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--month-only", action="store_true",
                        help="only the month's 10-minute means")
    args = parser.parse_args()
    if args.month_only:
        with tempfile.TemporaryDirectory(dir=args.dir) as directory:
            month_report(directory, args.month_days, args.runs)
        return
    with tempfile.TemporaryDirectory(dir=args.dir) as directory:
        big = make_recording(os.path.join(directory, "big"), args.samples)
        big_nc = os.path.join(directory, "big.nc")
        with quiet_stderr():
            xr.open_dataset(big).to_netcdf(big_nc)
        days, days_nc = make_days(directory, "day", "2021-01-01", args.days, 60)

        rows = []
        t = medians(args.runs, {"vqr": lambda: open_only(big, engine="vqr"),
                                "netcdf": lambda: open_only(big_nc, engine="netcdf4")})
        rows.append((f"open 4 x {args.samples}", t, 0.1))
        t = medians(args.runs, {"vqr": lambda: load(big, engine="vqr"),
                                "netcdf": lambda: load(big_nc, engine="netcdf4")})
        rows.append((f"load 4 x {args.samples}", t, 1.0))
        t = medians(max(1, args.runs // 2),
                    {"vqr": lambda: mfdataset(days, engine="vqr"),
                     "netcdf": lambda: mfdataset(days_nc, engine="netcdf4")})
        rows.append((f"open_mfdataset {args.days} days x 6", t, 0.5))

        print(f"{'what':<32} {'vqr s':>9} {'netCDF s':>9} {'ratio':>7} {'target':>7}")
        for what, t, target in rows:
            ratio = t["vqr"] / t["netcdf"]
            mark = "ok" if ratio <= target else "MISSED"
            print(f"{what:<32} {t['vqr']:9.4f} {t['netcdf']:9.4f} {ratio:7.3f} {target:7.2f} {mark}")
        print()
        month_report(directory, args.month_days, args.runs)
        print()
        print("window of 10^4 samples: the reading process's peak memory (VmHWM)")
        print(f"{'samples':>12} {'grown KiB':>10} {'peak KiB':>10}")
        peaks = window_peaks(directory, [10**5, 10**6, 10**7, 4 * 10**7])
        for n, grown, peak in peaks:
            print(f"{n:>12} {grown:>10} {peak:>10}")
        # The window's own 80 KB and the allocator's rounding, whatever the size.
        spread = max(g for _, g, _ in peaks) - min(g for _, g, _ in peaks)
        print(f"growth differs by {spread} KiB between the sizes (target: at most "
              f"{WINDOW_SLACK_KIB}) {'ok' if spread <= WINDOW_SLACK_KIB else 'MISSED'}")


if __name__ == "__main__":
    main()
