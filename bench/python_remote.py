#!/usr/bin/python3
"""Remote recordings: the engine "vqr" on http:// URLs against h5netcdf over fsspec (the way
xarray users read remote netCDF-4/HDF5), both served by the same HTTP server on 127.0.0.1,
which honours byte ranges and counts the requests and bytes it serves:

- open: xr.open_dataset of 4 channels x N samples (codes u2, u3, u4, f4), against the same
  Dataset written by to_netcdf (netCDF-4, float64) and opened through fsspec.open;
- window: 10^4 samples of one channel from the middle, freshly opened each time;
- load: the full load of every variable;
- mfdataset: xr.open_mfdataset of D day recordings of 6 channels (one sample a minute),
  loaded, against the same days as netCDF files.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_remote.py [--samples N] [--days D] [--runs R] [--dir DIR]

h5netcdf (Debian: python3-h5netcdf) is installed by this script when it is missing and it
runs as root. Times are medians of R runs, the two taking turns after one unmeasured run;
requests and bytes are those of one run, as the server counted them. Targets: open at most
0.1 times h5netcdf's time, the window's bytes at most 1.1 times the window's size plus the
header's, the full load no slower than h5netcdf's.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import xarray as xr

import vqr

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))
from range_server import RangeServer  # noqa: E402
from python_xarray import CODES  # noqa: E402  the same recordings as the xarray benchmark
from python_xarray import make_recording as xarray_recording  # noqa: E402

WINDOW = 10**4


def needs_h5netcdf():
    try:
        import h5netcdf  # noqa: F401
        import fsspec  # noqa: F401
        import aiohttp  # noqa: F401
    except ImportError as missing:
        packages = ["python3-h5netcdf", "python3-fsspec", "python3-aiohttp"]
        if os.geteuid() != 0:
            sys.exit(f"python_remote: {missing.name} is missing; install {' '.join(packages)}")
        subprocess.run(["apt-get", "install", "-y", "-qq", *packages], check=True)


def make_recording(base, n, channels=4, start="2020-01-01", sampling=10):
    """The xarray benchmark's recording, every base 0."""
    return pathlib.Path(xarray_recording(base, n, channels, start, sampling, bases=[0.0] * 4))


def vqr_open(url):
    xr.open_dataset(url, engine="vqr").close()


def nc_open(url):
    import fsspec
    with fsspec.open(url).open() as f:
        xr.open_dataset(f, engine="h5netcdf").close()


def vqr_window(url, at):
    with xr.open_dataset(url, engine="vqr") as ds:
        return ds["c3"][at:at + WINDOW].values


def nc_window(url, at):
    import fsspec
    with fsspec.open(url).open() as f, xr.open_dataset(f, engine="h5netcdf") as ds:
        return ds["c3"][at:at + WINDOW].values


def vqr_load(url):
    with xr.open_dataset(url, engine="vqr") as ds:
        ds.load()


def nc_load(url):
    import fsspec
    with fsspec.open(url).open() as f, xr.open_dataset(f, engine="h5netcdf") as ds:
        ds.load()


def vqr_days(urls):
    with xr.open_mfdataset(urls, engine="vqr", combine="by_coords") as ds:
        ds.load()


def nc_days(urls):
    import fsspec
    files = [fsspec.open(u).open() for u in urls]
    try:
        with xr.open_mfdataset(files, engine="h5netcdf", combine="by_coords") as ds:
            ds.load()
    finally:
        for f in files:
            f.close()


def measure(server, runs, actions):
    """{name: (median seconds, requests, bytes)}, the actions taking turns."""
    counted = {}
    for name, action in actions.items():  # once unmeasured, and counted
        server.clear()
        action()
        answered = server.requests
        counted[name] = (len(answered), sum(r[2] for r in answered))
    times = {name: [] for name in actions}
    for _ in range(runs):
        for name, action in actions.items():
            start = time.perf_counter()
            action()
            times[name].append(time.perf_counter() - start)
    return {name: (statistics.median(times[name]),) + counted[name] for name in actions}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--samples", type=int, default=2 * 10**6)
    parser.add_argument("--days", type=int, default=30)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    needs_h5netcdf()
    with tempfile.TemporaryDirectory(dir=args.dir) as directory:
        www = pathlib.Path(directory)
        big = make_recording(www / "big", args.samples)
        xr.open_dataset(big, engine="vqr").to_netcdf(www / "big.nc", engine="h5netcdf")
        for d in range(args.days):
            start = str(np.datetime64("2021-01-01") + np.timedelta64(d, "D"))
            day = make_recording(www / f"day{d:03}", 1440, channels=6, start=start, sampling=60)
            xr.open_dataset(day, engine="vqr").to_netcdf(www / f"day{d:03}.nc", engine="h5netcdf")
        header = big.stat().st_size
        window_bytes = WINDOW * vqr._vqr._SAMPLE_SIZES[CODES[3]]
        at = args.samples // 2
        with RangeServer(www, limit=3600) as server:
            big_url, nc_url = server.url("big.vqr"), server.url("big.nc")
            days = [server.url(f"day{d:03}.vqr") for d in range(args.days)]
            days_nc = [server.url(f"day{d:03}.nc") for d in range(args.days)]
            np.testing.assert_array_equal(vqr_window(big_url, at), nc_window(nc_url, at))
            rows = [
                (f"open 4 x {args.samples}", measure(server, args.runs, {
                    "vqr": lambda: vqr_open(big_url), "h5netcdf": lambda: nc_open(nc_url)})),
                ("window 10^4 of one channel", measure(server, args.runs, {
                    "vqr": lambda: vqr_window(big_url, at),
                    "h5netcdf": lambda: nc_window(nc_url, at)})),
                (f"load 4 x {args.samples}", measure(server, args.runs, {
                    "vqr": lambda: vqr_load(big_url), "h5netcdf": lambda: nc_load(nc_url)})),
                (f"open_mfdataset {args.days} days x 6", measure(server, max(1, args.runs // 2), {
                    "vqr": lambda: vqr_days(days), "h5netcdf": lambda: nc_days(days_nc)})),
            ]
    print(f"{'what':<30} {'vqr s':>9} {'req':>5} {'bytes':>11}   {'h5netcdf s':>10} {'req':>5} "
          f"{'bytes':>11} {'ratio':>7}")
    for what, m in rows:
        v, h = m["vqr"], m["h5netcdf"]
        print(f"{what:<30} {v[0]:9.4f} {v[1]:5} {v[2]:11}   {h[0]:10.4f} {h[1]:5} {h[2]:11} "
              f"{v[0] / h[0]:7.3f}")
    print()
    goals = [("open: time at most 0.1 x h5netcdf's", rows[0][1]["vqr"][0] <= 0.1 * rows[0][1]["h5netcdf"][0]),
             (f"window: bytes at most 1.1 x {window_bytes} + the header's {header}",
              rows[1][1]["vqr"][2] <= 1.1 * window_bytes + header),
             ("load: no slower than h5netcdf", rows[2][1]["vqr"][0] <= rows[2][1]["h5netcdf"][0])]
    for goal, met in goals:
        print(f"{goal}: {'ok' if met else 'MISSED'}")


if __name__ == "__main__":
    main()
