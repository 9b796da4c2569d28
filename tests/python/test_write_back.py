"""What crosses from a recording into xarray or pandas and back through vqr.write: the
storage facts travel in encoding and are used only while they hold, every dataset the
engine opens writes back bit for bit, gaps and unstored stretches are written as the
format keeps them, and Dask arrays are written chunk by chunk."""
import os
import tracemalloc
import warnings

import numpy as np
import pytest

import vqr

xr = pytest.importorskip("xarray")

START = np.datetime64("2024-03-01T00:00:00")
DAY = 8640  # samples of a day at 10 s


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    assert a.dtype == b.dtype and a.shape == b.shape
    assert a.tobytes() == b.tobytes()


def f4(values):
    """Values as every f4 write with gain 1 and base 0 keeps them."""
    return np.asarray(values, dtype=np.float32).astype(np.float64)


def mast_day(path, start=START, scale=0.01, base=0.0, seed=0, n=DAY, sampling=10, **extra):
    """A day of 10-second wind speeds and temperatures stored as u2, with gaps."""
    rng = np.random.default_rng(seed)
    wind = np.round(np.abs(rng.normal(6, 3, n)), 2)
    temperature = np.round(rng.normal(12, 4, n) / scale) * scale + base
    wind[rng.integers(0, n, n // 50)] = np.nan
    vqr.write(path, start, sampling, [wind, temperature], names=["wind speed", "temperature"],
              units=["m/s", "degC"], code="u2", scale=[0.01, scale], base=[0.0, base],
              site="mast", **extra)
    return str(path) + ".vqr"


def header_facts(path):
    with vqr.open(path) as f:
        return ((f.start, f.sampling, f.length, f.site, f.latitude, f.longitude, f.height,
                 f.comment),
                [(c.number, c.name, c.unit, c.code, c.scale, c.sensitivity, c.base, c.rotation,
                  c.delay, c.comment, c.offset, c.length) for c in f.channels])


def sample_bytes(path):
    base = str(path)[:-len(".vqr")] if str(path).endswith(".vqr") else str(path)
    with vqr.open(base) as f:
        numbers = [c.number for c in f.channels if c.length]
    return [open(f"{base}.{n}", "rb").read() for n in numbers]


def assert_written_back(source, back):
    """back holds what source holds: header, samples byte for byte, the opened dataset."""
    facts, channels = header_facts(source)
    back_facts, back_channels = header_facts(back)
    assert back_facts == facts and back_channels == channels
    assert sample_bytes(back) == sample_bytes(source)
    ds, again = xr.open_dataset(source), xr.open_dataset(back)
    if not facts[3]:  # no site: the station is named after the recording
        ds = ds.drop_vars("station_name", errors="ignore")
        again = again.drop_vars("station_name", errors="ignore")
    xr.testing.assert_identical(again, ds)
    for name in ds.data_vars:
        same_bits(again[name].values, ds[name].values)
    if ds.time.dtype == object:  # cftime instants
        assert list(again.time.values) == list(ds.time.values)
    else:
        same_bits(again.time.values, ds.time.values)


# -- storage facts: encoding, used only while they hold ------------------------------------

def test_storage_facts_are_encoding_which_arithmetic_drops_and_selection_keeps(tmp_path):
    ds = xr.open_dataset(mast_day(tmp_path / "day"))
    assert ds.wind_speed.attrs == {"units": "m/s", "long_name": "wind speed", "vqr_channel": 1,
                                   "vqr_rotation": 0.0, "vqr_delay_us": 0}
    assert {k: ds.wind_speed.encoding[k] for k in ("vqr_code", "vqr_scale", "vqr_base")} == {
        "vqr_code": "u2", "vqr_scale": 0.01, "vqr_base": 0.0}
    for derived in (ds.wind_speed * 2, ds.wind_speed.fillna(0), ds.wind_speed.rolling(time=3).mean(),
                    ds.resample(time="1H").sum().wind_speed):
        assert "vqr_code" not in derived.encoding
    for kept in (ds.wind_speed.isel(time=slice(5, 50)), ds.wind_speed.copy(),
                 ds.sel(time=slice("2024-03-01T01", None)).wind_speed):
        assert kept.encoding["vqr_code"] == "u2"


@pytest.mark.parametrize("derive", [
    lambda ds: ds.resample(time="1H").sum(),       # sums past what u2 at 0.01 holds
    lambda ds: ds.resample(time="10min").mean(),   # means between the steps of 0.01
])
def test_derived_datasets_write_their_values(tmp_path, derive):
    ds = xr.open_dataset(mast_day(tmp_path / "day"))
    derived = derive(ds)
    vqr.write(tmp_path / "derived", derived)
    back = xr.open_dataset(str(tmp_path / "derived") + ".vqr")
    for name in ("wind_speed", "temperature"):
        same_bits(back[name].values, f4(derived[name].values))
        assert back[name].encoding["vqr_code"] == "f4"


def test_a_derived_frame_whose_attrs_keep_the_stored_form_is_written_as_f4(tmp_path):
    with vqr.open(mast_day(tmp_path / "day")) as f:
        frame = f.to_pandas()
    sums = frame.resample("1H").sum()  # pandas keeps attrs, vqr_encoding with them
    assert sums.attrs["vqr_encoding"]["wind speed"]["vqr_code"] == "u2"
    with pytest.warns(UserWarning, match="'wind speed'"):
        vqr.write(tmp_path / "sums", sums)
    with vqr.open(tmp_path / "sums") as f:
        assert [c.code for c in f.channels] == ["f4", "f4"]
        same_bits(f.read(0), f4(sums["wind speed"].values))
    vqr.write(tmp_path / "copy", frame)  # the frame itself keeps its stored form
    assert header_facts(tmp_path / "copy")[1] == header_facts(tmp_path / "day")[1]
    assert sample_bytes(tmp_path / "copy") == sample_bytes(tmp_path / "day")


def month(tmp_path, days=30, changed=15, **open_arguments):
    """A month of days in files of their own; from day `changed` on, the temperature is
    stored with scale 0.005 and base -10."""
    for day in range(1, days + 1):
        later = day >= changed
        mast_day(tmp_path / f"day{day:02}", START + np.timedelta64(day - 1, "D"),
                 scale=0.005 if later else 0.01, base=-10.0 if later else 0.0, seed=day)
    return xr.open_mfdataset(str(tmp_path / "day*.vqr"), combine="by_coords", **open_arguments)


def test_a_month_of_two_calibrations_writes_back_every_value(tmp_path, monkeypatch):
    ds = month(tmp_path)
    calls = counting_writes(monkeypatch)
    # open_mfdataset keeps the first day's form, which does not hold from day 15 on.
    assert ds.temperature.encoding["vqr_scale"] == 0.01
    with pytest.warns(UserWarning, match="'temperature' is written as f4") as warned:
        vqr.write(tmp_path / "month", ds)
    assert len(warned) == 1  # the wind speed's form holds every day
    assert len(calls) == 2  # day 15 stops the first pass
    back = xr.open_dataset(str(tmp_path / "month") + ".vqr")
    same_bits(back.temperature.values, f4(ds.temperature.values))
    same_bits(back.wind_speed.values, ds.wind_speed.values)
    assert back.wind_speed.encoding["vqr_code"] == "u2"
    assert back.temperature.encoding["vqr_code"] == "f4"


def test_a_dask_variable_is_written_chunk_by_chunk_in_little_memory(tmp_path):
    """Two recordings of 2,000,000 samples a channel, 32 MB as float64 for each channel;
    the second is calibrated otherwise, so its temperatures fail the first one's form late
    and the chunks are computed a second time."""
    n = 2_000_000
    for k, scale in enumerate((0.01, 0.005)):
        mast_day(tmp_path / f"part{k}", START + np.timedelta64(k * n * 10, "s"), scale=scale,
                 seed=k, n=n)
    ds = xr.open_mfdataset(str(tmp_path / "part*.vqr"), combine="by_coords",
                           chunks={"time": 200_000})
    tracemalloc.start()
    try:
        with pytest.warns(UserWarning, match="'temperature'"):
            vqr.write(tmp_path / "both", ds)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert peak < 16 << 20, peak  # a few chunks of 1.6 MB, not a channel of 32 MB
    with vqr.open(tmp_path / "both") as f:
        assert f.length == 2 * n
        same_bits(f.read(1), f4(ds.temperature.values))
        same_bits(f.read(0), ds.wind_speed.values)


def refused_value(tmp_path, values, **arguments):
    time = START + np.arange(len(values)) * np.timedelta64(10, "s")
    ds = xr.Dataset({"gust": ("time", np.asarray(values, dtype=np.float64))},
                    coords={"time": time.astype("datetime64[ns]")})
    with pytest.raises(vqr.Error) as raised:
        vqr.write(tmp_path / "refused", ds, **arguments)
    assert not (tmp_path / "refused.vqr").exists()
    return str(raised.value)


@pytest.mark.parametrize("value, arguments", [
    (1.5e38, {}), (1.2e38, {}), (-3.5e38, {}),     # f4: undefined, undefined, -inf
    (400.0, dict(code="u2", scale=0.01)),          # past u2's range at 0.01
    (-3.0, dict(code="u4", base=0.0, scale=1e-9)),  # below it
])
def test_a_value_the_stored_form_cannot_hold_is_refused(tmp_path, value, arguments):
    message = refused_value(tmp_path, [1.0, 2.0, np.nan, value, value], **arguments)
    assert "'gust'" in message and "2024-03-01T00:00:30" in message


def test_infinities_are_stored_as_every_write_stores_them(tmp_path):
    time = (START + np.arange(3) * np.timedelta64(10, "s")).astype("datetime64[ns]")
    ds = xr.Dataset({"gust": ("time", [np.inf, -np.inf, 1.0])}, coords={"time": time})
    vqr.write(tmp_path / "inf", ds)
    with vqr.open(tmp_path / "inf") as f:
        np.testing.assert_array_equal(f.read(0), [np.nan, -np.inf, 1.0])


def test_a_frame_follows_the_same_rules(tmp_path):
    pd = pytest.importorskip("pandas")
    index = pd.date_range("2024-03-01", periods=4, freq="10s")
    frame = pd.DataFrame({"gust": [1.0, 2.0, 3.0, 1.5e38]}, index=index)
    with pytest.raises(vqr.Error, match="'gust'.*2024-03-01T00:00:30"):
        vqr.write(tmp_path / "f", frame)
    frame = pd.DataFrame({"gust": [1.0, 2.5, 3.0, 4.0]}, index=index)
    frame.attrs["vqr_encoding"] = {"gust": {"vqr_code": "u2", "vqr_scale": 1.0,
                                            "vqr_sensitivity": 1.0, "vqr_base": 0.0}}
    with pytest.warns(UserWarning, match="'gust'"):  # 2.5 does not store in steps of 1
        vqr.write(tmp_path / "f", frame)
    frame.loc[index[1], "gust"] = 2.0
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vqr.write(tmp_path / "g", frame)
    with vqr.open(tmp_path / "f") as f, vqr.open(tmp_path / "g") as g:
        assert (f.channels[0].code, g.channels[0].code) == ("f4", "u2")


def test_a_gain_of_zero_is_refused_with_a_message_saying_so(tmp_path):
    vqr.write(tmp_path / "zero", START, 10, [[1.0, 2.0]], names=["gust"], code="u2")
    header = tmp_path / "zero.vqr"
    header.write_text(header.read_text().replace("scale{1}", "scale{0}"))
    ds = xr.open_dataset(header)
    assert (ds.gust.values == 0).all()  # every stored value reads as the base
    with pytest.raises(vqr.Error, match="gain .* of 0"):
        vqr.write(tmp_path / "back", ds)
    assert "gain" in refused_value(tmp_path, [1.0, 2.0], code="u2", scale=0.0)


def test_a_form_given_explicitly_rounds_values_as_always(tmp_path):
    ds = xr.open_dataset(mast_day(tmp_path / "day"))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vqr.write(tmp_path / "coarse", ds, code="u2", scale=0.1)
    back = xr.open_dataset(str(tmp_path / "coarse") + ".vqr")
    assert back.temperature.encoding["vqr_scale"] == 0.1
    np.testing.assert_allclose(back.temperature.values, ds.temperature.values, atol=0.05 + 1e-9)


def test_the_calibration_is_checked_as_the_header_keeps_it(tmp_path):
    """A scale of 0.0123456789 is kept as 0.0123457: the values stored with the longer one
    would not read back as themselves."""
    values = np.arange(100) * 0.0123456789
    time = (START + np.arange(100) * np.timedelta64(1, "s")).astype("datetime64[ns]")
    ds = xr.Dataset({"x": ("time", values)}, coords={"time": time})
    ds.x.encoding.update(vqr_code="u2", vqr_scale=0.0123456789, vqr_sensitivity=1.0, vqr_base=0.0)
    with pytest.warns(UserWarning, match="'x'"):
        vqr.write(tmp_path / "x", ds)
    exact = values[:1] * 0 + np.arange(100) * 0.0123457
    ds = ds.assign(x=("time", exact))
    ds.x.encoding.update(vqr_code="u2", vqr_scale=0.0123457, vqr_sensitivity=1.0, vqr_base=0.0)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vqr.write(tmp_path / "y", ds)
    with vqr.open(tmp_path / "y") as f:
        assert f.channels[0].code == "u2"
        same_bits(f.read(0), exact)


# -- every dataset the engine opens writes back ------------------------------------------

NAMES = ["", "x", "x", "wind speed", "wind_speed", "channel_1", "channel_2", "channel_2_1",
         "time", "station_name", "a/b", "1st", "_", "temp", "caf\udce9"]


def random_recording(path, rng):
    n = int(rng.choice([0, 1, 2, 3, int(rng.integers(4, 400))]))
    starts = ["1500-01-01T00:00:00.5", "1677-09-21T00:12:43.145225", "2024-03-01T00:00:00",
              "2262-04-11T23:00:00", "2500-06-01T12:00:00.000001"]
    start = np.datetime64(starts[int(rng.integers(len(starts)))], "us")
    start += np.timedelta64(int(rng.integers(0, 10**9)), "us")
    sampling = np.timedelta64(int(rng.choice([1, 1_500_000, 10_000_000, 50_543_903,
                                              int(rng.integers(1, 10**8))])), "us")
    channels = int(rng.integers(1, 6))
    codes = [str(rng.choice(["u2", "u3", "u4", "f4"])) for _ in range(channels)]
    scales = [float(rng.choice([1.0, 0.01, 0.0005, 0.123457, -2.5])) for _ in codes]
    bases = [float(rng.choice([0.0, -10.0, 1000.0, 3.14159])) for _ in codes]
    arrays = []
    for code, scale, base in zip(codes, scales, bases):
        zero = {"u2": 32767, "u3": 8388607, "u4": 2147483647, "f4": 1000}[code]
        raw = rng.integers(-zero, zero + 1, n).astype(np.float64)
        values = raw * scale + base if code != "f4" else raw * 0.37
        values[rng.random(n) < 0.1] = np.nan
        if n and rng.random() < 0.3:
            values[:int(rng.integers(0, n))] = np.nan  # a leading run, not stored
        arrays.append(values)
    names = [NAMES[int(rng.integers(len(NAMES)))] for _ in codes]
    numbers = [int(k) for k in rng.permutation(np.arange(1, 3 * channels + 1))[:channels]]
    vqr._vqr.write(path, start, sampling, arrays, names, [f"u{i}" for i in range(channels)],
                   codes, scales, [1.0] * channels, bases, numbers=numbers,
                   rotation=[float(rng.choice([0.0, 12.5])) for _ in codes],
                   delay=[np.timedelta64(int(rng.integers(0, 5000)), "us") for _ in codes],
                   site=str(rng.choice(["", "mast 2"])), comment="c",
                   latitude=str(rng.choice(["", "52.25", "north"])))
    return str(path) + ".vqr"


@pytest.mark.parametrize("seed", range(200))
def test_random_recordings_write_back_bit_for_bit(tmp_path, seed):
    pytest.importorskip("cftime")
    source = random_recording(tmp_path / "r", np.random.default_rng(seed))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vqr.write(tmp_path / "back", xr.open_dataset(source))
    assert_written_back(source, str(tmp_path / "back") + ".vqr")


@pytest.mark.parametrize("start, sampling", [
    ("1500-01-01T00:00:00", 50.543903), ("1500-01-01T00:00:00", 1.5),
    ("2300-06-01T12:00:00.25", 0.000007), ("2024-03-01T00:00:00", 50.543903)])
def test_cftime_and_fractional_samplings_write_back(tmp_path, start, sampling):
    pytest.importorskip("cftime")
    source = mast_day(tmp_path / "old", np.datetime64(start), n=500, sampling=sampling)
    with vqr.open(source) as f:
        assert f.sampling == np.timedelta64(round(sampling * 1e6), "us")
    vqr.write(tmp_path / "back", xr.open_dataset(source))
    assert_written_back(source, str(tmp_path / "back") + ".vqr")


@pytest.mark.parametrize("n", [0, 1])
def test_empty_and_one_instant_recordings_write_back(tmp_path, n):
    source = mast_day(tmp_path / "short", n=n)
    vqr.write(tmp_path / "back", xr.open_dataset(source))
    assert_written_back(source, str(tmp_path / "back") + ".vqr")


def test_names_that_collide_with_generated_ones_write_back(tmp_path):
    vqr.write(tmp_path / "names", START, 1, [[1.0], [2.0], [3.0], [4.0]],
              names=["", "channel_1", "wind speed", "wind_speed"])
    ds = xr.open_dataset(tmp_path / "names.vqr")
    assert list(ds.data_vars) == ["channel_1_0", "channel_1", "channel_3", "channel_4"]
    vqr.write(tmp_path / "back", ds)
    assert_written_back(tmp_path / "names.vqr", tmp_path / "back.vqr")


# -- gaps and unstored stretches ---------------------------------------------------------

def test_days_with_a_missing_hour_are_written_with_sampling(tmp_path):
    source = mast_day(tmp_path / "days", n=3 * DAY)
    ds = xr.open_dataset(source)
    hour = slice(DAY + 360, DAY + 720)
    kept = np.ones(3 * DAY, dtype=bool)
    kept[hour] = False
    gappy = ds.isel(time=kept)
    with pytest.raises(ValueError, match="position 9000.*pass sampling="):
        vqr.write(tmp_path / "gappy", gappy)
    with pytest.raises(ValueError, match="does not lie on the grid"):
        vqr.write(tmp_path / "gappy", gappy, sampling=7)
    vqr.write(tmp_path / "gappy", gappy, sampling=10)
    back = xr.open_dataset(str(tmp_path / "gappy") + ".vqr")
    same_bits(back.time.values, ds.time.values)
    for name in ("wind_speed", "temperature"):
        assert np.isnan(back[name].values[hour]).all()
        same_bits(back[name].values[kept], ds[name].values[kept])
        assert back[name].encoding["vqr_code"] == "u2"


def test_a_frame_with_missing_steps_is_written_with_sampling(tmp_path):
    pd = pytest.importorskip("pandas")
    index = pd.DatetimeIndex(["2024-01-01T00:00", "2024-01-01T00:01", "2024-01-01T00:04"])
    frame = pd.DataFrame({"a": [1.0, 2.0, 3.0]}, index=index)
    with pytest.raises(ValueError, match="pass sampling="):
        vqr.write(tmp_path / "f", frame)
    vqr.write(tmp_path / "f", frame, sampling=60)
    with vqr.open(tmp_path / "f") as f:
        np.testing.assert_array_equal(f.read(0), [1, 2, np.nan, np.nan, 3])


def store_only(path, channel, offset, length):
    """Cuts the stored stretch of a channel that stores its whole grid to [offset,
    offset + length) in the header and the sample file."""
    text = open(path).read()
    sections = text.split("[channel]")
    section = sections[channel + 1]
    size = {"u2": 2, "u3": 3, "u4": 4, "f4": 4}[section.split(" code{")[1].split("}")[0]]
    stored = int(section.split(" length{")[1].split("}")[0])
    sections[channel + 1] = section.replace(f" offset{{0}}\n length{{{stored}}}",
                                            f" offset{{{offset}}}\n length{{{length}}}")
    with open(path, "w") as out:
        out.write("[channel]".join(sections))
    sample = path[:-len(".vqr")] + f".{channel + 1}"
    data = open(sample, "rb").read()
    with open(sample, "wb") as out:
        out.write(data[offset * size:(offset + length) * size])


def test_unstored_stretches_write_back_and_follow_a_selection(tmp_path):
    source = mast_day(tmp_path / "cut", n=300, trim=False)
    store_only(source, 1, 50, 100)
    ds = xr.open_dataset(source)
    vqr.write(tmp_path / "back", ds)
    assert_written_back(source, str(tmp_path / "back") + ".vqr")
    vqr.write(tmp_path / "later", ds.isel(time=slice(20, None)))
    with vqr.open(tmp_path / "later") as f:
        assert (f.channels[1].offset, f.channels[1].length, f.length) == (30, 100, 280)


def counting_writes(monkeypatch):
    """Counts the passes of vqr.write over the values: one per call of the compiled writer."""
    calls = []
    real = vqr._plan._vqr.write

    def write(*args, **kwargs):
        calls.append(args[0])
        return real(*args, **kwargs)

    monkeypatch.setattr(vqr._plan._vqr, "write", write)
    return calls


# Values set outside the stored stretch [50, 150), or inside it: the stretch no longer
# holds and is the trimmed one, found in the one pass unless the given stretch starts
# with undefined values that the trimmed one leaves out.
@pytest.mark.parametrize("changes, stretch, passes", [
    ({10: 12.0}, (10, 140), 1), ({200: 12.0}, (50, 151), 1), ({10: 1.0, 299: 2.0}, (10, 290), 1),
    ({50: np.nan, 200: 12.0}, (51, 150), 2), ({50: np.nan, 20: 12.0}, (20, 130), 1)])
def test_a_stretch_that_no_longer_holds_is_trimmed(tmp_path, monkeypatch, changes, stretch,
                                                   passes):
    source = mast_day(tmp_path / "cut", n=300, trim=False)
    store_only(source, 1, 50, 100)
    changed = xr.open_dataset(source).load()
    assert changed.temperature.encoding["vqr_offset"] == 50
    for k, value in changes.items():
        changed.temperature[k] = value
    calls = counting_writes(monkeypatch)
    vqr.write(tmp_path / "changed", changed)
    assert len(calls) == passes
    with vqr.open(tmp_path / "changed") as f:
        assert (f.channels[1].offset, f.channels[1].length) == stretch
        same_bits(f.read(1), changed.temperature.values)


@pytest.mark.parametrize("trim, stretches", [
    (True, [(2, 5), (0, 9), (0, 0)]), (False, [(0, 10), (0, 10), (0, 10)])])
def test_undefined_runs_at_the_edges_are_not_stored_unless_trim_is_false(tmp_path, trim, stretches):
    nan = np.nan
    time = (START + np.arange(10) * np.timedelta64(1, "s")).astype("datetime64[ns]")
    ds = xr.Dataset({"a": ("time", [nan, nan, 1, 2, nan, 3, 4, nan, nan, nan]),
                     "b": ("time", [5, 6, 7, 8, 9, 1, 2, 3, 4, nan]),
                     "c": ("time", [nan] * 10)}, coords={"time": time})
    vqr.write(tmp_path / "t", ds, trim=trim)
    with vqr.open(tmp_path / "t") as f:
        # The last channel stores nothing, in a stretch at the end: the file keeps its length.
        found = [(c.offset, c.length) for c in f.channels]
        assert found[:2] == stretches[:2] and f.length == 10
        assert found[2] == ((10, 0) if trim else (0, 10))
        for i, name in enumerate("abc"):
            same_bits(f.read(i), f4(ds[name].values))
    assert os.path.getsize(tmp_path / "t.1") == 4 * stretches[0][1]


def test_the_last_channel_keeps_the_length_of_a_file_whose_channels_end_early(tmp_path):
    nan = np.nan
    vqr.write(tmp_path / "t", START, 1, [[1.0, 2.0, nan, nan], [nan, 3.0, 4.0, nan]])
    with vqr.open(tmp_path / "t") as f:
        assert [(c.offset, c.length) for c in f.channels] == [(0, 2), (1, 3)]
        assert f.length == 4
        np.testing.assert_array_equal(f.read(1), [nan, 3, 4, nan])
