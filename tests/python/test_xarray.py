"""The xarray engine "vqr": what open_dataset gives is what vqr.read gives, bit for bit;
reads are lazy and touch only the window asked for; dask, open_mfdataset and to_netcdf
work with it; grids outside datetime64[ns] decode through cftime."""
import os
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import vqr
from conftest import EXAMPLE

xr = pytest.importorskip("xarray")

START = np.datetime64("2024-03-01T00:00:00")


def recording(path, n=1000, start=START, sampling=10, names=("a", "b", "c", "d"), **extra):
    """Every code with its own calibration, undefined samples and values the codes cannot
    hold; returns the header's path."""
    rng = np.random.default_rng(7)
    arrays = [np.round(rng.normal(0, 30, n), 2) for _ in names]
    for values in arrays:
        values[::17] = np.nan
    cycle = range(len(names))
    vqr.write(path, start, sampling, arrays, names=list(names),
              units=[f"unit{i}" for i in cycle], code=[["u2", "u3", "u4", "f4"][i % 4] for i in cycle],
              scale=[[0.01, 0.001, 0.0001, 1.0][i % 4] for i in cycle],
              base=[[0.0, 100.0, -5.0, 0.0][i % 4] for i in cycle], **extra)
    return str(path) + ".vqr"


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    assert a.dtype == b.dtype and a.shape == b.shape
    assert a.tobytes() == b.tobytes()


def test_the_example_opens_with_every_value_and_attribute():
    ds = xr.open_dataset(str(EXAMPLE) + ".vqr")
    assert list(ds.data_vars) == ["temperature", "pressure", "wind_speed"]
    assert ds.time.dtype == np.dtype("datetime64[ns]")
    with vqr.open(EXAMPLE) as f:
        np.testing.assert_array_equal(ds.time.values, f.times().astype("datetime64[ns]"))
        for i, name in enumerate(ds.data_vars):
            same_bits(ds[name].values, f.read(i))
    assert ds.attrs == {"Conventions": "CF-1.8", "featureType": "timeSeries",
                        "site": "Example station",
                        "comment": "Example recording for vqr2sec:\nthree channels sampled every 10 s."}
    assert float(ds.latitude) == 52.2297 and ds.latitude.attrs["units"] == "degrees_north"
    assert float(ds.longitude) == 21.0122 and ds.longitude.attrs["units"] == "degrees_east"
    assert float(ds.height) == 110 and ds.height.attrs["vqr_text"] == "110"
    assert ds.pressure.attrs == {
        "units": "hPa", "long_name": "pressure", "vqr_channel": 2, "vqr_rotation": 0.0,
        "vqr_delay_us": 0}
    # The storage facts are encoding: arithmetic drops them, attributes would outlive them.
    assert ds.pressure.encoding == {
        "vqr_code": "u4", "vqr_scale": 0.001, "vqr_sensitivity": 1.0, "vqr_base": 1000.0,
        "vqr_offset": 2, "vqr_length": 6, "vqr_start_us": 1700546400000000,
        "vqr_sampling_us": 10_000_000}
    assert str(ds.station_name.values) == "Example station"
    assert ds.station_name.attrs["cf_role"] == "timeseries_id"


def test_generated_recordings_every_code_unstored_stretches_odd_names(tmp_path, example):
    path = recording(tmp_path / "gen", names=("x", "", "x", "time", "a/b", "a b", "caf\udce9",
                                               "ok", "channel_8", "\x01"))
    ds = xr.open_dataset(path)
    # CF names: "a/b" and "a b" both make "a_b", so neither keeps it.
    assert list(ds.data_vars) == ["channel_1", "channel_2", "channel_3", "channel_4",
                                  "channel_5", "channel_6", "caf_", "ok", "channel_8",
                                  "channel_10"]
    assert ds.caf_.attrs["long_name"] == "caf\udce9"
    assert ds.channel_4.attrs["long_name"] == "time"
    assert "long_name" not in ds.channel_2.attrs
    with vqr.open(path) as f:
        for i, name in enumerate(ds.data_vars):
            same_bits(ds[name].values, f.read(i))
    # The example stores pressure from grid index 2 and wind speed up to 5: NaN outside.
    ds = xr.open_dataset(example)
    assert np.isnan(ds.pressure.values[:2]).all() and np.isnan(ds["wind_speed"].values[5:]).all()


@pytest.mark.parametrize("stored, variables", [(8, ["pressure", "wind_speed"]),
                                               (0, ["temperature", "pressure", "wind_speed"])])
def test_a_txt_channel_is_left_out_unless_it_stores_nothing(example, stored, variables):
    header = example.with_suffix(".vqr")
    text = header.read_bytes().replace(b"code{u2}", b"code{txt}")
    header.write_bytes(text.replace(b" offset{0}\n length{8}", b" offset{0}\n length{%d}" % stored))
    ds = xr.open_dataset(header)
    assert list(ds.data_vars) == variables
    if stored == 0:
        assert ds.temperature.encoding["vqr_code"] == "txt"
        assert np.isnan(ds.temperature.values).all()


def test_guess_can_open(tmp_path, example):
    from vqr.xarray_engine import VqrBackendEntrypoint
    engine = VqrBackendEntrypoint()
    (tmp_path / "other.nc").write_bytes(b"CDF\x01")
    (tmp_path / "fake.vqr").write_bytes(b"#vqrBZ20 compressed")
    os.mkfifo(tmp_path / "pipe.vqr")
    assert engine.guess_can_open(str(example) + ".vqr")
    assert engine.guess_can_open(example)  # NAME, where NAME.vqr is a header
    assert engine.guess_can_open(os.fsencode(example))
    for other in ("other.nc", "fake.vqr", "pipe.vqr", "pipe", "missing.vqr", "missing"):
        assert not engine.guess_can_open(tmp_path / other), other
    assert not engine.guess_can_open(object())
    # xarray picks the engine by itself.
    assert list(xr.open_dataset(str(example) + ".vqr").data_vars)[0] == "temperature"


def read_bytes():
    with open("/proc/self/io") as io:
        return int(next(line for line in io if line.startswith("rchar:")).split()[1])


def test_opening_reads_the_header_only_and_a_window_only_its_bytes(tmp_path):
    n = 1_000_000
    path = recording(tmp_path / "big", n=n, names=("a", "b"))
    header = os.path.getsize(path)
    before = read_bytes()
    ds = xr.open_dataset(path, engine="vqr")
    assert read_bytes() - before <= header + 4096
    ds.b[:1].values  # the first read opens a data file object, which reads the header
    for first, count in ((500_000, 1000), (0, 1), (n - 7, 7), (123_456, 50_000)):
        before = read_bytes()
        values = ds.b[first:first + count].values
        assert read_bytes() - before <= count * 3 + 4096  # code u3: 3 bytes a sample
        with vqr.open(path) as f:
            same_bits(values, f.read(1, start=first, count=count))
    same_bits(ds.a[10:100:9].values, ds.a.values[10:100:9])
    same_bits(ds.a[::-3].values, ds.a.values[::-3])
    assert float(ds.a[-1]) == ds.a.values[-1] or np.isnan(ds.a.values[-1])


def store_only(header, channel, offset, length, size):
    """Makes channel (its position) of a written recording store only the grid indices
    [offset, offset + length): its header fields and its sample file cut to match."""
    text = open(header, "rb").read()
    sections = text.split(b"[channel]")
    section = sections[channel + 1]
    was = int(section.split(b" offset{")[1].split(b"}")[0])  # leading NaNs are not stored
    stored = int(section.split(b" length{")[1].split(b"}")[0])
    assert was <= offset
    sections[channel + 1] = section.replace(
        b" offset{%d}\n length{%d}" % (was, stored), b" offset{%d}\n length{%d}" % (offset, length))
    with open(header, "wb") as out:
        out.write(b"[channel]".join(sections))
    sample_file = header[:-len(".vqr")] + f".{channel + 1}"
    samples = open(sample_file, "rb").read()
    with open(sample_file, "wb") as out:
        out.write(samples[(offset - was) * size:(offset - was + length) * size])


def test_unstored_stretches_at_both_edges_read_as_nan_and_cost_no_bytes(tmp_path):
    n = 200_000
    path = recording(tmp_path / "r", n=n, names=("a", "b", "c"))
    store_only(path, 1, 50_000, 100_000, 3)  # code u3
    ds = xr.open_dataset(path)
    with vqr.open(path) as f:
        assert (f.channels[1].offset, f.channels[1].length) == (50_000, 100_000)
        whole = f.read(1)
        same_bits(ds.b.values, whole)
    assert np.isnan(whole[:50_000]).all() and np.isnan(whole[150_000:]).all()
    assert not np.isnan(whole[50_000:150_000]).all()
    ds.b[:1].values
    # Windows before, across and after the stored stretch: only stored bytes are read.
    for first, count, stored in ((0, 40_000, 0), (160_000, 40_000, 0), (45_000, 10_000, 5_000),
                                 (145_000, 10_000, 5_000), (0, n, 100_000)):
        before = read_bytes()
        values = ds.b[first:first + count].values
        assert read_bytes() - before <= stored * 3 + 4096, (first, count)
        same_bits(values, whole[first:first + count])


def test_dask_chunks_compute_as_the_eager_load(tmp_path):
    pytest.importorskip("dask")
    path = recording(tmp_path / "r", n=20_000)
    eager = xr.open_dataset(path).load()
    lazy = xr.open_dataset(path, chunks={"time": 1500})
    assert lazy.a.chunks == ((1500,) * 13 + (500,),)
    computed = lazy.compute(scheduler="threads", num_workers=4)
    for name in eager.data_vars:
        same_bits(computed[name].values, eager[name].values)
    xr.testing.assert_identical(computed, eager)


class Watched:
    """A data file object that notes a read begun while another read of it runs."""

    def __init__(self, f, clashes):
        self.f, self.clashes, self.busy = f, clashes, threading.Lock()

    def read(self, *args, **kwargs):
        if not self.busy.acquire(blocking=False):
            self.clashes.append(args)
            return self.f.read(*args, **kwargs)
        try:
            time.sleep(0.001)  # widen the window in which a second thread would come in
            return self.f.read(*args, **kwargs)
        finally:
            self.busy.release()

    def close(self):
        self.f.close()


def test_dask_threads_never_share_a_data_file_object(tmp_path, monkeypatch):
    pytest.importorskip("dask")
    from vqr import xarray_engine
    opened, clashes = [], []
    real_open = xarray_engine._vqr.open

    def watched_open(name):
        opened.append(Watched(real_open(name), clashes))
        return opened[-1]

    path = recording(tmp_path / "r", n=20_000)
    eager = xr.open_dataset(path).load()
    lazy = xr.open_dataset(path, chunks={"time": 500})
    monkeypatch.setattr(xarray_engine._vqr, "open", watched_open)  # the reads' objects
    computed = lazy.compute(scheduler="threads", num_workers=8)
    xr.testing.assert_identical(computed, eager)
    assert clashes == []
    assert len(opened) >= 2  # threads that read at once, each through its own object
    lazy.close()


def test_functions_and_lazy_datasets_pickle(tmp_path):
    import pickle
    for function in (vqr.open, vqr.write, vqr.to_one_second):
        assert pickle.loads(pickle.dumps(function)) is function
    n = 30_000
    path = recording(tmp_path / "r", n=n)
    lazy = xr.open_dataset(path)
    lazy.a[:10].values  # a data file object is open and kept: it does not travel
    before = read_bytes()
    sent = pickle.dumps(lazy)
    assert read_bytes() - before < 4096  # the pickle holds the path, not the samples
    assert len(sent) < n * 8 + 4096  # the time coordinate, not the 4 channels' values
    xr.testing.assert_identical(pickle.loads(sent).load(), lazy.load())


def test_drop_variables(tmp_path):
    path = recording(tmp_path / "r", n=10)
    ds = xr.open_dataset(path, drop_variables=["b", "d"])
    assert list(ds.data_vars) == ["a", "c"]
    assert list(xr.open_dataset(path, drop_variables="a").data_vars) == ["b", "c", "d"]


def test_drop_variables_of_the_coordinates(example):
    ds = xr.open_dataset(example, drop_variables=["latitude", "time", "pressure"])
    assert sorted(ds.coords) == ["height", "longitude", "station_name"]
    assert list(ds.data_vars) == ["temperature", "wind_speed"] and ds.sizes == {"time": 8}
    with vqr.open(example) as f:
        same_bits(ds["wind_speed"].values, f.read(2))


def test_thirty_days_open_as_the_month(tmp_path):
    pytest.importorskip("dask")
    per_day = 144  # every 10 minutes
    month = tmp_path / "month"
    # One site: the station's name is the same in every file (else each file's own name).
    recording(month, n=30 * per_day, sampling=600, site="mast")
    with vqr.open(month) as f:
        arrays = [f.read(i) for i in range(4)]
        channels = f.channels
    for day in range(30):
        part = slice(day * per_day, (day + 1) * per_day)
        vqr.write(tmp_path / f"day{day:02}", START + np.timedelta64(day, "D"), 600,
                  [a[part] for a in arrays], names=[c.name for c in channels],
                  units=[c.unit for c in channels], code=[c.code for c in channels],
                  scale=[c.scale for c in channels], base=[c.base for c in channels],
                  site="mast")
    days = xr.open_mfdataset(str(tmp_path / "day*.vqr"), combine="by_coords")
    whole = xr.open_dataset(str(month) + ".vqr")
    xr.testing.assert_identical(days.load(), whole.load())


def test_to_netcdf_gives_the_values_and_the_cf_attributes(tmp_path, example):
    netCDF4 = pytest.importorskip("netCDF4")
    ds = xr.open_dataset(example)
    ds.to_netcdf(tmp_path / "rec.nc")
    with netCDF4.Dataset(tmp_path / "rec.nc") as nc:
        assert (nc.Conventions, nc.featureType, nc.site) == ("CF-1.8", "timeSeries", "Example station")
        for name in ds.data_vars:
            same_bits(nc[name][:].filled(np.nan), ds[name].values)
            assert nc[name].units == ds[name].attrs["units"]
            assert set(nc[name].coordinates.split()) == {"latitude", "longitude", "height",
                                                         "station_name"}
        assert (nc["latitude"].units, nc["longitude"].units, nc["height"].units) == (
            "degrees_north", "degrees_east", "m")
        times = netCDF4.num2date(nc["time"][:], nc["time"].units, nc["time"].calendar,
                                 only_use_cftime_datetimes=False, only_use_python_datetimes=True)
        assert [np.datetime64(t, "ns") for t in times] == list(ds.time.values)


@pytest.mark.parametrize("start", [START, np.datetime64("1500-01-01T00:00:00")])
def test_to_netcdf_of_texts_a_position_in_words_and_cftime_instants(tmp_path, start):
    netCDF4 = pytest.importorskip("netCDF4")
    ds = xr.open_dataset(rich_recording(tmp_path / "rich", start))
    assert "longitude" not in ds.coords and ds.attrs["longitude"] == "21 E"
    ds.to_netcdf(tmp_path / "rich.nc")
    with netCDF4.Dataset(tmp_path / "rich.nc") as nc:
        assert (nc.site, nc.comment, nc.longitude) == ("Station", "rich\nrecording", "21 E")
        assert (nc["latitude"][:], nc["latitude"].standard_name) == (52.2297, "latitude")
        assert nc["height"].positive == "up"
        assert (nc["channel_9"].comment, nc["channel_9"].units) == ("c1", "m")
        assert (nc["ok"].long_name, nc["channel_7"].long_name) == ("ok", "time")
        for name in ds.data_vars:
            same_bits(nc[name][:].filled(np.nan), ds[name].values)
        times = netCDF4.num2date(nc["time"][:], nc["time"].units, nc["time"].calendar,
                                 only_use_cftime_datetimes=False, only_use_python_datetimes=True)
        with vqr.open(tmp_path / "rich") as f:
            assert list(times) == list(f.times().astype(object))
        assert nc["time"].standard_name == "time"


# The last two: a grid that starts just before the first instant datetime64[ns] holds, and
# one that starts inside it and ends after its last.
@pytest.mark.parametrize("start", ["1500-01-01T00:00:00.5", "2300-06-01T12:00:00",
                                   "1677-09-21T00:00:00", "2262-04-10T00:00:00"])
def test_recordings_outside_nanosecond_instants(tmp_path, start):
    cftime = pytest.importorskip("cftime")
    path = recording(tmp_path / "r", n=50, start=np.datetime64(start), sampling=3600)
    ds = xr.open_dataset(path)
    first = np.datetime64(start, "us").astype(object)
    assert isinstance(ds.time.values[0], cftime.datetime)
    assert ds.time.values[0] == cftime.DatetimeProlepticGregorian(
        first.year, first.month, first.day, first.hour, first.minute, first.second,
        first.microsecond)
    assert ds.time.values[-1] - ds.time.values[0] == np.timedelta64(49, "h").astype(object)
    with vqr.open(path) as f:
        same_bits(ds.a.values, f.read(0))
    encoded = xr.open_dataset(path, decode_times=False).time
    assert encoded.attrs["units"] == "microseconds since " + str(np.datetime64(start, "us")).replace("T", " ")
    np.testing.assert_array_equal(encoded.values, np.arange(50) * 3_600_000_000)


@pytest.mark.parametrize("start, sampling, n", [
    ("1677-09-21T00:12:43.145225", 1_000_000, 30),  # the first microsecond datetime64[ns] holds
    ("2262-04-11T23:46:46.854775", 1_000_000, 31),  # the last instant is its last microsecond
    ("2024-03-01T00:00:00", 10, 1), ("2024-03-01T00:00:00", 10, 0)])
def test_grids_at_the_edges_of_nanosecond_instants(tmp_path, start, sampling, n):
    path = recording(tmp_path / "r", n=n, start=np.datetime64(start), sampling=sampling / 1e6,
                     names=("a",))
    ds = xr.open_dataset(path)
    assert ds.time.dtype == np.dtype("datetime64[ns]")
    with vqr.open(path) as f:
        same_bits(ds.time.values, f.times().astype("datetime64[ns]"))
        same_bits(ds.a.values, f.read(0))


def test_the_package_imports_without_xarray():
    script = """
import sys
sys.modules["xarray"] = None  # as if it were not installed
import vqr
with vqr.open(sys.argv[1]) as f:
    f.read(0)
try:
    import vqr.xarray_engine
except ImportError as e:
    print(e)
"""
    done = subprocess.run([sys.executable, "-c", script, str(EXAMPLE)], capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    assert "python3-xarray" in done.stdout


def rich_recording(path, start=START):
    """Channel numbers out of order, comments, rotations, delays and the recording's texts,
    over every code and odd names."""
    rng = np.random.default_rng(3)
    arrays = [np.round(rng.normal(0, 30, 300), 2) for _ in range(5)]
    arrays[1][::5] = np.nan
    vqr._vqr.write(path, start, 2.5, arrays, ["", "x", "x", "ok", "time"],
                   ["m", "", "K", "s", "hPa"], ["u2", "u3", "u4", "f4", "u2"],
                   [0.01, 0.001, 0.0001, 1.0, 0.1], [1.0, 2.0, 1.0, 1.0, 0.5],
                   [0.0, 100.0, -5.0, 0.0, 1000.0], numbers=[9, 2, 5, 1, 7],
                   comments=["c1", "", "c3", "", "c5"], rotation=[0.0, 90.0, 0.0, -45.5, 0.0],
                   delay=[0, np.timedelta64(1500, "us"), 0, 0, np.timedelta64(2, "s")],
                   site="Station", latitude="52.2297", longitude="21 E", height="110",
                   comment="rich\nrecording")
    return str(path) + ".vqr"


@pytest.mark.parametrize("start", [START, np.datetime64("1500-01-01T00:00:00")])
def test_a_dataset_written_back_opens_the_same(tmp_path, example, start):
    if start < np.datetime64("1678-01-01"):
        pytest.importorskip("cftime")
    for source in (str(example) + ".vqr", rich_recording(tmp_path / "rich", start)):
        ds = xr.open_dataset(source)
        vqr.write(tmp_path / "back", ds)
        again = xr.open_dataset(str(tmp_path / "back") + ".vqr")
        xr.testing.assert_identical(again, ds)
        for name in ds.data_vars:
            same_bits(again[name].values, ds[name].values)
        with vqr.open(source) as f, vqr.open(tmp_path / "back") as g:
            assert [(c.number, c.name, c.unit, c.code, c.scale, c.sensitivity, c.base,
                     c.rotation, c.delay, c.comment) for c in f.channels] == [
                (c.number, c.name, c.unit, c.code, c.scale, c.sensitivity, c.base,
                 c.rotation, c.delay, c.comment) for c in g.channels]
            assert (f.site, f.latitude, f.longitude, f.height, f.comment) == (
                g.site, g.latitude, g.longitude, g.height, g.comment)


def test_one_instant_written_back_keeps_its_sampling(tmp_path, example):
    vqr.write(tmp_path / "one", xr.open_dataset(example).isel(time=[3]))
    with vqr.open(tmp_path / "one") as f:
        assert (f.length, f.sampling) == (1, np.timedelta64(10, "s"))
        assert f.start == np.datetime64("2023-11-21T06:00:30")


def test_other_datasets_are_written_as_f4(tmp_path):
    time = np.datetime64("2024-01-01", "ns") + np.arange(4) * np.timedelta64(1, "m")
    ds = xr.Dataset({"t": ("time", [1.0, 2.5, np.nan, 4.0], {"units": "K"})},
                    coords={"time": time, "latitude": 50.5}, attrs={"site": "here"})
    vqr.write(tmp_path / "f", ds)
    with vqr.open(tmp_path / "f") as f:
        assert [(c.name, c.unit, c.code) for c in f.channels] == [("t", "K", "f4")]
        assert (f.site, f.latitude, f.sampling) == ("here", "50.5", np.timedelta64(60, "s"))
        np.testing.assert_array_equal(f.read(0), [1.0, 2.5, np.nan, 4.0])


def test_instants_outside_nanoseconds_without_cftime_name_the_package(tmp_path, monkeypatch):
    path = recording(tmp_path / "r", n=5, start=np.datetime64("1500-01-01"))
    monkeypatch.setitem(sys.modules, "cftime", None)
    with pytest.raises(ImportError, match="python3-cftime"):
        xr.open_dataset(path)
    assert xr.open_dataset(path, decode_times=False).time.attrs["units"].startswith(
        "microseconds since 1500-01-01")


def test_a_large_window_read_in_pieces_on_several_threads(tmp_path):
    from vqr import xarray_engine
    n = 2 * xarray_engine._PIECE + 12_345
    path = recording(tmp_path / "r", n=n, names=("a", "b"))
    ds = xr.open_dataset(path)
    with vqr.open(path) as f:
        same_bits(ds.time.values, f.times().astype("datetime64[ns]"))
        same_bits(ds.b.values, f.read(1))
        same_bits(ds.a[7:n - 5].values, f.read(0, start=7, count=n - 12))
    out = np.empty(3)
    with vqr.open(path) as f:
        assert f.read(0, start=1, count=3, out=out) is out
        same_bits(out, f.read(0, start=1, count=3))
        for bad, error in ((np.empty(4), ValueError), (np.empty(3, np.float32), TypeError),
                           (np.empty(6)[::2], TypeError), ([0.0] * 3, TypeError)):
            with pytest.raises(error):
                f.read(0, start=1, count=3, out=bad)
