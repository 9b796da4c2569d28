"""Recordings opened as one Dataset, xr.open_dataset([day, ...], engine="vqr"): joined along
time as vqrcat joins them (in time order, gaps NaN), lazily, each window read from the
recordings it spans; refused where vqrcat refuses; written back as vqrcat writes them."""
import os
import pickle
import subprocess

import numpy as np
import pytest

import vqr
from conftest import program

xr = pytest.importorskip("xarray")

START = np.datetime64("2024-03-01T00:00:00")
DAY = 144  # every 10 minutes
SAMPLING = 600
NAMES = ("a", "b", "c", "d")
CODES = ["u2", "u3", "u4", "f4"]
SCALES = [0.01, 0.001, 0.0001, 1.0]
BASES = [0.0, 100.0, -5.0, 0.0]


def day(directory, k, names=NAMES, units=None, code=CODES, scale=SCALES, base=BASES,
        sampling=SAMPLING, start=None, n=DAY):
    """Day k of a month: every code with its own calibration, undefined samples, and
    stored stretches that differ from day to day (the first k values undefined, and the
    last three of "b"); returns the header's path."""
    rng = np.random.default_rng(k)
    arrays = [np.round(rng.normal(0, 30, n), 2) for _ in names]
    for values in arrays:
        values[::17] = np.nan
        values[:k] = np.nan
    arrays[1][-3:] = np.nan
    start = START + k * np.timedelta64(DAY * SAMPLING, "s") if start is None else start
    vqr.write(directory / f"day{k:02}", start, sampling, arrays, names=list(names),
              units=units or [f"unit{i}" for i in range(len(names))],
              code=code[:len(names)], scale=scale[:len(names)], base=base[:len(names)],
              site="mast")
    return str(directory / f"day{k:02}") + ".vqr"


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    assert a.dtype == b.dtype and a.shape == b.shape
    assert a.tobytes() == b.tobytes()


def test_days_given_out_of_order_join_as_open_mfdataset_combines_them(tmp_path):
    pytest.importorskip("dask")
    days = [day(tmp_path, k) for k in range(5)]
    joined = xr.open_dataset([days[k] for k in (3, 0, 4, 1, 2)], engine="vqr")
    combined = xr.open_mfdataset(days, combine="by_coords")
    xr.testing.assert_identical(joined.load(), combined.load())
    same_bits(joined.time.values, xr.concat([xr.open_dataset(d).time for d in days], "time"))
    assert joined.encoding["source"] == days[0]
    # The stored stretch on the joined grid: "a" from its first defined value (day 0's
    # grid index 1) to day 4's last, "b" up to day 4's fourth last.
    assert joined.a.encoding["vqr_start_us"] == int(START.astype("datetime64[us]").astype(int))
    assert (joined.a.encoding["vqr_offset"], joined.a.encoding["vqr_length"]) == (1, 5 * DAY - 1)
    assert (joined.b.encoding["vqr_offset"], joined.b.encoding["vqr_length"]) == (1, 5 * DAY - 4)


def test_a_gap_reads_as_nan_on_one_regular_grid(tmp_path):
    days = [day(tmp_path, k) for k in (0, 1, 3)]
    joined = xr.open_dataset(days, engine="vqr")
    assert joined.sizes == {"time": 4 * DAY}
    step = np.timedelta64(SAMPLING, "s")
    same_bits(joined.time.values, (START + np.arange(4 * DAY) * step).astype("datetime64[ns]"))
    for k, path in zip((0, 1, 3), days):
        part = joined.isel(time=slice(k * DAY, (k + 1) * DAY))
        xr.testing.assert_identical(part.load(), xr.open_dataset(path).load())
    for name in NAMES:
        assert np.isnan(joined[name].values[2 * DAY:3 * DAY]).all()


def test_a_window_reads_only_the_recordings_it_spans(tmp_path, monkeypatch):
    from vqr import xarray_engine
    days = [day(tmp_path, k) for k in (0, 1, 3)]
    joined = xr.open_dataset(days, engine="vqr")
    whole = joined.load().copy()
    joined = xr.open_dataset(days, engine="vqr")
    reads = []
    real = xarray_engine._DataFiles.read_into

    def noted(files, channel, start, out):
        reads.append((os.path.basename(files.path), channel, start, len(out)))
        return real(files, channel, start, out)

    monkeypatch.setattr(xarray_engine._DataFiles, "read_into", noted)
    # Across the boundary of days 0 and 1; within the gap; across the gap into day 3. Day k
    # stores "a" from its grid index max(k, 1): a read starts there.
    for first, count, expected in (
            (DAY - 2, 5, [("day00.vqr", 0, DAY - 2, 2), ("day01.vqr", 0, 1, 2)]),
            (2 * DAY + 5, 20, []),
            (2 * DAY - 1, DAY + 10, [("day01.vqr", 0, DAY - 1, 1), ("day03.vqr", 0, 3, 6)])):
        reads.clear()
        same_bits(joined.a[first:first + count].values, whole.a.values[first:first + count])
        assert reads == expected


def test_chunks_compute_as_the_load_and_a_lazy_join_pickles(tmp_path):
    pytest.importorskip("dask")
    days = [day(tmp_path, k) for k in (2, 0, 1)]
    loaded = xr.open_dataset(days, engine="vqr").load()
    lazy = xr.open_dataset(days, engine="vqr", chunks={"time": 100})
    assert lazy.a.chunks == ((100,) * 4 + (32,),)
    xr.testing.assert_identical(lazy.compute(scheduler="threads", num_workers=4), loaded)
    sent = pickle.dumps(xr.open_dataset(days, engine="vqr"))
    assert len(sent) < 3 * DAY * 8 + 8192  # the time coordinate, not the values
    xr.testing.assert_identical(pickle.loads(sent).load(), loaded)


@pytest.mark.parametrize("options", [{}, {"decode_times": False}, {"pack": True},
                                     {"drop_variables": ["b", "time", "station_name"]},
                                     {"use_cftime": True}], ids=repr)
def test_one_recording_in_a_list_opens_as_it_opens_alone(tmp_path, options):
    if options.get("use_cftime"):
        pytest.importorskip("cftime")
    path = day(tmp_path, 2)
    joined = xr.open_dataset([path], engine="vqr", **options)
    alone = xr.open_dataset(path, engine="vqr", **options)
    xr.testing.assert_identical(joined, alone)
    for name in alone.variables:
        assert joined[name].encoding == alone[name].encoding, name


def header_edited(path, old, new):
    with open(path, "rb") as f:
        text = f.read()
    assert old in text
    with open(path, "wb") as f:
        f.write(text.replace(old, new, 1))


def overlapping(directory):
    return day(directory, 9, start=START + np.timedelta64(DAY * SAMPLING // 2, "s"))


def sharing_a_number(directory):
    path = day(directory, 9)
    header_edited(path, b"channel{2}", b"channel{1}")
    return path


HINT = "; open_mfdataset combines their values"
REFUSALS = [
    ("sampling", lambda d: day(d, 9, sampling=300),
     "{path}: its sampling (300 s) is not that of {first} (600 s)"),
    ("off the grid", lambda d: day(d, 9, start=START + np.timedelta64(DAY * SAMPLING + 1, "s")),
     "{path}: it starts off the grid of {first} (2024-03-02T00:00:01.000000 is no whole "
     "number of samplings from 2024-03-01T00:00:00.000000)"),
    ("a channel missing", lambda d: day(d, 9, names=NAMES[:3]),
     "{path}: it has no channel 4, which {first} has"),
    ("a channel more", lambda d: day(d, 9, names=NAMES + ("e",), code=CODES + ["f4"],
                                     scale=SCALES + [1.0], base=BASES + [0.0]),
     "{path}: its channel 5 is not in {first}"),
    ("name", lambda d: day(d, 9, names=("a", "x", "c", "d")),
     "{path}: channel 2: its name (x) is not that of {first} (b)"),
    ("unit", lambda d: day(d, 9, units=["unit0", "unit1", "K", "unit3"]),
     "{path}: channel 3: its unit (K) is not that of {first} (unit2)"),
    ("code", lambda d: day(d, 9, code=["u2", "u3", "u4", "u4"]),
     "{path}: channel 4: its code (u4) is not that of {first} (f4)" + HINT),
    ("scale", lambda d: day(d, 9, scale=[0.02, 0.001, 0.0001, 1.0]),
     "{path}: channel 1: its scale (0.02) is not that of {first} (0.01)" + HINT),
    ("base", lambda d: day(d, 9, base=[0.0, 100.0, -4.0, 0.0]),
     "{path}: channel 3: its base (-4.0) is not that of {first} (-5.0)" + HINT),
    ("channels that share a number", sharing_a_number, "{path}: channels share the number 1"),
    ("overlap", overlapping, "{first} and {path} overlap"),
]


@pytest.mark.parametrize("what, make, message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_recordings_that_do_not_join_are_refused(tmp_path, what, make, message):
    first = day(tmp_path, 0)
    path = make(tmp_path)
    with pytest.raises(ValueError) as refused:
        xr.open_dataset([first, day(tmp_path, 1), path], engine="vqr")
    assert str(refused.value) == message.format(first=first, path=path)


def test_a_list_of_headers_is_guessed_as_the_engine_s(tmp_path):
    from vqr.xarray_engine import VqrBackendEntrypoint
    engine = VqrBackendEntrypoint()
    days = [day(tmp_path, k) for k in (0, 1)]
    (tmp_path / "other.nc").write_bytes(b"CDF\x01")
    assert engine.guess_can_open(days) and engine.guess_can_open(tuple(days))
    assert not engine.guess_can_open([])
    assert not engine.guess_can_open(days + [tmp_path / "other.nc"])
    xr.testing.assert_identical(xr.open_dataset(days), xr.open_dataset(days, engine="vqr"))


def test_an_empty_list_and_a_grid_too_long_are_refused(tmp_path):
    with pytest.raises(ValueError, match="the list is empty"):
        xr.open_dataset([], engine="vqr")
    step = np.timedelta64(1, "us")
    for k, start in enumerate((START, START + 2**31 * step)):
        vqr.write(tmp_path / f"one{k}", start, 1e-6, [[1.0]])
    with pytest.raises(ValueError, match="longer than 2147483647 samples"):
        xr.open_dataset([tmp_path / "one0", tmp_path / "one1"], engine="vqr")


def test_the_join_written_back_is_what_vqrcat_writes(tmp_path):
    vqrcat = program("VQRCAT")
    days = [day(tmp_path, k) for k in (3, 0, 1)]
    joined = xr.open_dataset(days, engine="vqr")
    vqr.write(tmp_path / "written", joined)
    done = subprocess.run([vqrcat, *[d[:-len(".vqr")] for d in days], str(tmp_path / "cat")],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    with vqr.open(tmp_path / "written") as f, vqr.open(tmp_path / "cat") as g:
        assert (f.start, f.sampling, f.length, f.site) == (g.start, g.sampling, g.length, g.site)
        fields = ("number", "name", "unit", "code", "scale", "sensitivity", "base", "offset",
                  "length")
        assert [[getattr(c, k) for k in fields] for c in f.channels] == \
            [[getattr(c, k) for k in fields] for c in g.channels]
        for c in f.channels:
            same_bits(f.read(c.index, undefined="keep"), g.read(c.index, undefined="keep"))
    xr.testing.assert_identical(xr.open_dataset(tmp_path / "written.vqr"), joined)


def test_urls_in_the_list_are_read_as_one_url_alone(tmp_path):
    fsspec = pytest.importorskip("fsspec")
    fs = fsspec.filesystem("memory")
    days = [day(tmp_path, k) for k in (0, 2)]
    for name in os.listdir(tmp_path):
        fs.pipe(f"/joined/{name}", (tmp_path / name).read_bytes())
    try:
        remote = xr.open_dataset(["memory://joined/day02.vqr", "memory://joined/day00"],
                                 engine="vqr")
        local = xr.open_dataset(days, engine="vqr")
        xr.testing.assert_identical(remote.load(), local.load())
        assert remote.encoding["source"] == "memory://joined/day00.vqr"
    finally:
        fs.rm("/joined", recursive=True)


def test_a_large_window_reads_its_recordings_on_the_reading_threads(tmp_path, monkeypatch):
    from vqr import _join, xarray_engine
    days = [day(tmp_path, k) for k in (0, 1, 3, 4)]
    one_by_one = xr.open_dataset(days, engine="vqr").load()
    threads = set()
    real = xarray_engine._DataFiles.read_into

    def noted(files, channel, start, out):
        threads.add(__import__("threading").current_thread().name)
        return real(files, channel, start, out)

    # Every window shared out, each read cut into pieces of 50 samples.
    monkeypatch.setattr(_join, "_SHARED", 1)
    monkeypatch.setattr(xarray_engine, "_PIECE", 50)
    monkeypatch.setattr(xarray_engine._DataFiles, "read_into", noted)
    shared = xr.open_dataset(days, engine="vqr").load()
    for name in NAMES:
        same_bits(shared[name].values, one_by_one[name].values)
        same_bits(shared[name][DAY - 7:3 * DAY + 60].values,
                  one_by_one[name].values[DAY - 7:3 * DAY + 60])
    assert "MainThread" in threads and (len(threads) > 1 or xarray_engine._reader_count < 2)


def test_channels_join_by_number_whatever_their_order_in_each_header(tmp_path):
    ones = [1.0, 1.0]
    vqr._vqr.write(tmp_path / "first", START, 10, [np.arange(5.0), np.arange(5.0) + 100],
                   ["x", "y"], ["", ""], ["f4", "f4"], ones, ones, [0.0, 0.0], numbers=[1, 2])
    vqr._vqr.write(tmp_path / "later", START + np.timedelta64(70, "s"), 10,
                   [np.arange(3.0) + 200, np.arange(3.0) + 300], ["y", "x"], ["", ""],
                   ["f4", "f4"], ones, ones, [0.0, 0.0], numbers=[2, 1])
    joined = xr.open_dataset([tmp_path / "later.vqr", tmp_path / "first.vqr"], engine="vqr")
    gap = [np.nan, np.nan]
    np.testing.assert_array_equal(joined.x.values, [0, 1, 2, 3, 4, *gap, 300, 301, 302])
    np.testing.assert_array_equal(joined.y.values, [100, 101, 102, 103, 104, *gap, 200, 201, 202])
