"""to_pandas(): the frame vqrdump --csv --exact prints, and the instants a DatetimeIndex holds."""
import csv
import io

import numpy as np
import pytest

import vqr
from conftest import EXAMPLE

pd = pytest.importorskip("pandas")


def frame_from_csv(text):
    """vqrdump --csv --exact as (column names, instants as text, values with NaN for empty)."""
    rows = list(csv.reader(io.StringIO(text)))
    header, body = rows[0], rows[1:]
    values = np.array([[float(v) if v else np.nan for v in row[1:]] for row in body],
                      dtype=np.float64).reshape(len(body), len(header) - 1)
    return header[1:], [row[0] for row in body], values


def assert_same_as_vqrdump(path, vqrdump):
    names, instants, values = frame_from_csv(vqrdump(path, "--csv", "--exact", "--time", "native"))
    with vqr.open(path) as f:
        frame = f.to_pandas()
    assert isinstance(frame.index, pd.DatetimeIndex)
    assert frame.index.name == "time"
    assert [str(c) for c in frame.columns] == names
    assert list(frame.index.strftime("%d.%m.%Y %H:%M:%S.%f")) == instants
    assert (frame.dtypes == np.float64).all()
    np.testing.assert_array_equal(frame.to_numpy(), values)  # NaN where the field is empty
    return frame


def test_the_example(vqrdump):
    frame = assert_same_as_vqrdump(EXAMPLE, vqrdump)
    assert list(frame.columns) == ["temperature", "pressure", "wind speed"]
    assert frame.shape == (8, 3)


def test_names_to_quote_unnamed_channels_and_every_code(tmp_path, vqrdump):
    rng = np.random.default_rng(5)
    n = 70_000  # more than one block of the readers
    values = [rng.normal(0, 100, n), rng.normal(0, 1000, n), rng.normal(0, 1e5, n), rng.normal(0, 1, n)]
    values[0][::7] = np.nan
    vqr.write(tmp_path / "f", np.datetime64("2023-01-01T00:00:00.5"), 0.25, values,
              names=['say "hi"', "", "a,b", "x"], code=["u2", "u3", "u4", "f4"],
              scale=[0.01, 0.1, 1, 1])
    frame = assert_same_as_vqrdump(tmp_path / "f", vqrdump)
    assert list(frame.columns) == ['say "hi"', 2, "a,b", "x"]


def test_a_frame_outlives_its_file_and_owns_its_values(tmp_path):
    vqr.write(tmp_path / "f", np.datetime64("2023-01-01"), 1, [np.arange(10.0), np.ones(10)])
    with vqr.open(tmp_path / "f") as f:
        frame = f.to_pandas()
    frame.iloc[0, 0] = 5.0
    np.testing.assert_array_equal(frame[1].to_numpy(), [5.0, *range(1, 10)])
    np.testing.assert_array_equal(frame[2].to_numpy(), np.ones(10))


@pytest.mark.parametrize("start, sampling, length", [
    (np.datetime64("2300-01-01"), 1, 2),                      # after the range
    (np.datetime64("1600-01-01"), 1, 2),                      # before it
    (np.datetime64("2262-04-11T23:47:16"), 1, 2),             # the last instant passes it
    (np.datetime64("0000-03-01"), 1, 1),
])
def test_instants_outside_a_datetime_index(tmp_path, start, sampling, length):
    vqr.write(tmp_path / "f", start, sampling, [np.arange(float(length))])
    with vqr.open(tmp_path / "f") as f:
        with pytest.raises(ValueError, match="1677-09-21.*2262-04-11"):
            f.to_pandas()
        times = f.times()
        assert times[0] == start.astype("datetime64[us]")
        assert times[-1] == start.astype("datetime64[us]") + np.timedelta64(length - 1, "s")
        np.testing.assert_array_equal(f.read(0), np.arange(float(length)))


def test_the_edges_of_a_datetime_index(tmp_path):
    first = np.datetime64("1677-09-21T00:12:43.145225")
    vqr.write(tmp_path / "f", first, np.timedelta64(1, "us"), [[1.0, 2.0]])
    with vqr.open(tmp_path / "f") as f:
        assert f.to_pandas().index[0] == pd.Timestamp(first)


def test_without_pandas_a_clear_import_error(monkeypatch):
    import sys
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now raises ImportError
    with vqr.open(EXAMPLE) as f:
        with pytest.raises(ImportError, match="python3-pandas"):
            f.to_pandas()
        assert len(f.read(0)) == 8


def test_only_what_is_asked_with_the_units(example):
    with vqr.open(example) as f:
        frame = f.to_pandas(channels=["wind speed", 0], start=2, count=4)
        assert list(frame.columns) == ["wind speed", "temperature"]
        assert frame.attrs["units"] == {"wind speed": "m/s", "temperature": "degC"}
        np.testing.assert_array_equal(frame.index.values, f.times(start=2, count=4))
        np.testing.assert_array_equal(frame["temperature"].to_numpy(), f.read(0, start=2, count=4))
        assert f.to_pandas().attrs["units"] == {"temperature": "degC", "pressure": "hPa",
                                                "wind speed": "m/s"}
        assert f.to_pandas(channels=[]).shape == (8, 0)
        for bad, error in (("temperature", TypeError), ([5], IndexError), (["x"], KeyError)):
            with pytest.raises(error):
                f.to_pandas(channels=bad)
        with pytest.raises(IndexError):
            f.to_pandas(start=3, count=6)


def read_bytes():
    with open("/proc/self/io") as io_counts:
        return int(next(line for line in io_counts if line.startswith("rchar:")).split()[1])


def test_a_window_of_one_channel_reads_only_its_bytes(tmp_path):
    n = 1_000_000
    vqr.write(tmp_path / "f", np.datetime64("2024-01-01"), 1,
              [np.arange(n) % 1000.0 for _ in range(4)], names=list("abcd"), code="u3")
    with vqr.open(tmp_path / "f") as f:
        before = read_bytes()
        frame = f.to_pandas(channels=["c"], start=500_000, count=1000)
        assert read_bytes() - before <= 1000 * 3 + 4096  # code u3: 3 bytes a sample
        np.testing.assert_array_equal(frame["c"].to_numpy(), f.read(2, start=500_000, count=1000))
        assert frame.index[0] == pd.Timestamp("2024-01-01") + pd.Timedelta(500_000, "s")


def test_a_window_inside_a_datetime_index_of_a_grid_that_is_not(tmp_path):
    vqr.write(tmp_path / "f", np.datetime64("2262-04-11T23:47:14"), 1, [np.arange(5.0)])
    with vqr.open(tmp_path / "f") as f:
        assert len(f.to_pandas(count=2)) == 2
        with pytest.raises(ValueError):
            f.to_pandas()


def test_a_frame_written_and_read_back(tmp_path):
    index = pd.date_range("2024-01-01", periods=50, freq="30s", name="time")
    frame = pd.DataFrame({"a": np.arange(50.0), "b": np.linspace(0, 1, 50)}, index=index)
    frame.attrs["units"] = {"a": "m"}
    vqr.write(tmp_path / "f", frame)  # the grid from the index
    vqr.write(tmp_path / "g", index[0], 30, frame)  # as it was called before frames were taken
    for name in ("f", "g"):
        with vqr.open(tmp_path / name) as f:
            back = f.to_pandas()
            assert [(c.name, c.unit) for c in f.channels] == [("a", "m"), ("b", "")]
        pd.testing.assert_frame_equal(back, frame.astype(np.float32).astype(np.float64),
                                      check_freq=False)
        assert back.attrs["units"] == {"a": "m", "b": ""}


@pytest.mark.parametrize("index", [
    pd.DatetimeIndex(["2024-01-01T00:00", "2024-01-01T00:01", "2024-01-01T00:03"]),
    pd.DatetimeIndex(["2024-01-01T00:02", "2024-01-01T00:01", "2024-01-01T00:00"]),
])
def test_a_frame_whose_index_is_not_a_grid_is_refused(tmp_path, index):
    frame = pd.DataFrame({"a": [1.0, 2.0, 3.0]}, index=index)
    with pytest.raises(ValueError, match="not a regular grid"):
        vqr.write(tmp_path / "f", frame)
    assert list(tmp_path.iterdir()) == []
