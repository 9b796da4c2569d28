"""netCDF files made with to_netcdf from the engine's datasets, as a netCDF user sees them:
read by the netCDF4 library alone and by ncdump -h. Integer channels opened with
pack=True are CF packing: the file stores the recording's own integers."""
import shutil
import subprocess

import numpy as np
import pytest

import vqr

xr = pytest.importorskip("xarray")
netCDF4 = pytest.importorskip("netCDF4")

START = np.datetime64("2024-03-01T00:00:00")
SIZE = {"u2": 2, "u3": 3, "u4": 4, "f4": 4}
PACKED = {"u2": np.dtype("uint16"), "u3": np.dtype("uint32"), "u4": np.dtype("uint32")}
MARKER = {"u2": 0xFFFF, "u3": 0xFFFFFF, "u4": 0xFFFFFFFF}
ZERO = {"u2": 32767, "u3": 8388607, "u4": 2147483647}


def station(path, n=500, site="Station"):
    """Every code, calibrations with a sensitivity and a base, gaps, undefined runs at the
    edges (not stored), names with a blank and one that is a coordinate's."""
    rng = np.random.default_rng(5)
    codes = ["u2", "u3", "u4", "f4", "u2"]
    scales, sensitivities = [0.01, 0.001, 0.0001, 1.0, 0.1], [1.0, 2.0, 1.0, 1.0, 0.5]
    bases = [0.0, 100.0, -5.0, 0.0, 1000.0]
    arrays = []
    for code, scale, sensitivity, base in zip(codes, scales, sensitivities, bases):
        raw = rng.integers(-ZERO.get(code, 1000), ZERO.get(code, 1000), n).astype(np.float64)
        values = raw * scale * sensitivity + base if code != "f4" else raw * 0.37
        values[::13] = np.nan
        arrays.append(values)
    arrays[1][:40] = np.nan
    arrays[2][-25:] = np.nan
    vqr._vqr.write(path, START, 10, arrays, ["wind speed", "gust", "pressure", "time", "T"],
                   ["m/s", "m/s", "hPa", "s", "K"], codes, scales, sensitivities, bases,
                   comments=["c1", "", "", "", ""], site=site, latitude="52.2297",
                   longitude="21.0122", height="110", comment="mast")
    return str(path) + ".vqr"


def stored_integers(path, c, n):
    """What a channel's sample file stores, over the whole grid (the marker outside its
    stretch), as unsigned integers."""
    data = np.frombuffer(open(c.file, "rb").read(), dtype=np.uint8)
    size = SIZE[c.code]
    parts = data.reshape(-1, size).astype(np.uint32)
    stored = sum(parts[:, k] << (8 * k) for k in range(size)) if len(parts) else np.zeros(0, np.uint32)
    whole = np.full(n, MARKER[c.code], dtype=np.uint32)
    whole[c.offset:c.offset + c.length] = stored
    return whole


def bound(scale_factor, add_offset):
    """How far r * g + (base - K * g) may lie from (r - K) * g + base in doubles."""
    return 4 * np.finfo(np.float64).eps * (abs(add_offset) + 2 * abs(scale_factor) * 2.0**32)


def test_a_packed_file_read_by_the_netcdf4_library_alone(tmp_path):
    source = station(tmp_path / "mast")
    ds = xr.open_dataset(source, pack=True)
    ds.to_netcdf(tmp_path / "mast.nc")
    with vqr.open(source) as f:
        channels, n = f.channels, f.length
    names = ["wind_speed", "gust", "pressure", "channel_4", "T"]
    assert list(ds.data_vars) == names
    with netCDF4.Dataset(tmp_path / "mast.nc") as nc:
        assert set(nc.variables) == set(names) | {"time", "latitude", "longitude", "height",
                                                   "station_name"}
        assert (nc.Conventions, nc.featureType, nc.site, nc.comment) == (
            "CF-1.8", "timeSeries", "Station", "mast")
        assert nc["station_name"][...] == "Station"
        assert nc["station_name"].cf_role == "timeseries_id"
        for name, c in zip(names, channels):
            v = nc[name]
            assert (v.long_name, v.units) == (c.name, c.unit)
            assert set(v.coordinates.split()) == {"latitude", "longitude", "height", "station_name"}
            values = ds[name].values
            if c.code == "f4":  # stored as the 4-byte floats it holds
                assert v.dtype == np.float32
                np.testing.assert_array_equal(v[:].filled(np.nan), values)
                continue
            g = c.scale * c.sensitivity
            assert v.dtype == PACKED[c.code]
            assert (v.scale_factor, v.add_offset, v._FillValue) == (
                g, c.base - ZERO[c.code] * g, MARKER[c.code])
            v.set_auto_maskandscale(False)
            np.testing.assert_array_equal(v[:], stored_integers(source, c, n))
            v.set_auto_maskandscale(True)
            read = v[:].filled(np.nan)
            assert (np.isnan(read) == np.isnan(values)).all()
            defined = ~np.isnan(values)
            assert np.abs(read[defined] - values[defined]).max() <= bound(v.scale_factor, v.add_offset)
    # u3 takes four bytes: at most 4/3 of what the recording stores, for every channel.
    for name, c in zip(names, channels):
        assert ds[name].encoding.get("dtype", np.dtype("float32")).itemsize <= 1.4 * SIZE[c.code]


def test_without_pack_every_value_is_stored_as_it_reads(tmp_path):
    source = station(tmp_path / "mast")
    ds = xr.open_dataset(source)
    ds.to_netcdf(tmp_path / "mast.nc")
    with netCDF4.Dataset(tmp_path / "mast.nc") as nc:
        for name in ds.data_vars:
            assert nc[name].dtype == np.float64
            assert nc[name][:].filled(np.nan).tobytes() == ds[name].values.tobytes()


def test_the_station_is_named_after_the_recording_without_a_site(tmp_path):
    ds = xr.open_dataset(station(tmp_path / "mast7", site=""))
    assert str(ds.station_name.values) == "mast7" and "site" not in ds.attrs


def test_ncdump_shows_cf_names_packing_and_the_station(tmp_path):
    if shutil.which("ncdump") is None:
        pytest.skip("ncdump is not installed (Debian: netcdf-bin)")
    ds = xr.open_dataset(station(tmp_path / "mast"), pack=True)
    ds.to_netcdf(tmp_path / "mast.nc")
    lines = subprocess.run(["ncdump", "-h", str(tmp_path / "mast.nc")], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    for line in ("\tushort wind_speed(time) ;",
                 '\t\twind_speed:long_name = "wind speed" ;',
                 '\t\twind_speed:units = "m/s" ;',
                 "\t\twind_speed:_FillValue = 65535US ;",
                 "\t\twind_speed:scale_factor = 0.01 ;",
                 "\t\twind_speed:add_offset = -327.67 ;",
                 "\tuint gust(time) ;",
                 "\t\tgust:_FillValue = 16777215U ;",
                 "\tuint pressure(time) ;",
                 "\tfloat channel_4(time) ;",
                 '\t\tchannel_4:long_name = "time" ;',
                 "\tstring station_name ;",
                 '\t\tstation_name:cf_role = "timeseries_id" ;',
                 '\t\t:featureType = "timeSeries" ;'):
        assert line in lines, line
    coordinates = [line for line in lines if line.startswith("\t\twind_speed:coordinates")]
    assert len(coordinates) == 1
    assert set(coordinates[0].split('"')[1].split()) == {"latitude", "longitude", "height",
                                                         "station_name"}


def test_fit_encoding_drops_a_packing_combined_recordings_do_not_hold(tmp_path):
    """Two days, the second one's temperature calibrated otherwise: the first day's packing
    would store its values rounded to 0.01."""
    rng = np.random.default_rng(2)
    for day, (scale, base) in enumerate(((0.01, 0.0), (0.005, -10.0))):
        wind = np.round(np.abs(rng.normal(6, 3, 500)), 2)
        temperature = np.round(rng.normal(12, 4, 500) / scale) * scale + base
        vqr.write(tmp_path / f"day{day}", START + np.timedelta64(day * 5000, "s"), 10,
                  [wind, temperature], names=["wind speed", "temperature"], code="u2",
                  scale=[0.01, scale], base=[0.0, base], site="mast")
    ds = xr.open_mfdataset(str(tmp_path / "day*.vqr"), combine="by_coords", pack=True)
    assert ds.temperature.encoding["scale_factor"] == 0.01
    ds.to_netcdf(tmp_path / "wrong.nc")
    with netCDF4.Dataset(tmp_path / "wrong.nc") as nc:
        assert not np.allclose(nc["temperature"][:].filled(np.nan), ds.temperature.values,
                               rtol=0, atol=1e-9, equal_nan=True)
    fitted = vqr.fit_encoding(ds)
    assert "scale_factor" not in fitted.temperature.encoding
    assert fitted.wind_speed.encoding["scale_factor"] == 0.01
    assert ds.temperature.encoding["scale_factor"] == 0.01  # the dataset itself is left as it was
    fitted.to_netcdf(tmp_path / "fitted.nc")
    with netCDF4.Dataset(tmp_path / "fitted.nc") as nc:
        assert nc["temperature"].dtype == np.float64 and nc["wind_speed"].dtype == np.uint16
        np.testing.assert_array_equal(nc["temperature"][:].filled(np.nan), ds.temperature.values)
        wind = nc["wind_speed"][:].filled(np.nan)
        np.testing.assert_allclose(wind, ds.wind_speed.values, rtol=0,
                                   atol=bound(0.01, -327.67))
