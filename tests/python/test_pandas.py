"""to_pandas(): the frame vqrdump --csv prints, and the instants a DatetimeIndex holds."""
import csv
import io

import numpy as np
import pytest

import vqr
from conftest import EXAMPLE

pd = pytest.importorskip("pandas")


def frame_from_csv(text):
    """vqrdump --csv as (column names, instants as text, values with NaN for empty)."""
    rows = list(csv.reader(io.StringIO(text)))
    header, body = rows[0], rows[1:]
    values = np.array([[float(v) if v else np.nan for v in row[1:]] for row in body],
                      dtype=np.float64).reshape(len(body), len(header) - 1)
    return header[1:], [row[0] for row in body], values


def assert_same_as_vqrdump(path, vqrdump):
    names, instants, values = frame_from_csv(vqrdump(path, "--csv"))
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
