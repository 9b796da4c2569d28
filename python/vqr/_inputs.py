"""What vqr.write takes, made into the arguments of the compiled writer: lists of arrays,
pandas DataFrames (columns as channels, a DatetimeIndex as the grid) and xarray Datasets
(variables along "time" as channels, with the attributes and encoding the engine gives).
Each channel of a frame or dataset is written through a Plan (vqr._plan)."""
import datetime
import numbers
import sys

import numpy as np

from . import _encoding
from ._plan import Plan

POSITION = ("latitude", "longitude", "height")


def position_text(value, what):
    """latitude, longitude or height as the header's text: a str as it is, a number in
    its shortest form that reads back as the same number."""
    if value is None:
        return ""
    if isinstance(value, str):
        return value
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} must be a str or a number, not {type(value).__name__}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    number = float(value)
    if not np.isfinite(number):
        raise ValueError(f"{what} must be a finite number, not {number!r}")
    return repr(number)


def needs_cftime():
    try:
        import cftime
    except ImportError as missing:
        raise ImportError("instants before 1677 or after 2262 need cftime "
                          "(Debian: python3-cftime)") from missing
    return cftime


def sampling_count(sampling, unit):
    """A sampling (numpy.timedelta64, datetime.timedelta or seconds) in whole units ("ns" or
    "us"), rounded to the microsecond as the writer takes it."""
    if isinstance(sampling, np.timedelta64):
        if np.isnat(sampling):
            raise ValueError("sampling is NaT")
        us = int(sampling.astype("timedelta64[us]").astype(np.int64))
    elif isinstance(sampling, datetime.timedelta):
        us = sampling // datetime.timedelta(microseconds=1)
    elif isinstance(sampling, numbers.Real) and not isinstance(sampling, (bool, np.bool_)):
        if not np.isfinite(float(sampling)):
            raise ValueError("sampling must be a finite number of seconds")
        scaled = float(sampling) * 1e6  # rounded half away from zero, as the writer does
        us = int(np.copysign(np.floor(abs(scaled) + 0.5), scaled))
    else:
        raise TypeError("sampling must be a numpy.timedelta64, a datetime.timedelta or seconds")
    if us <= 0:
        raise ValueError("sampling must be positive")
    return us * 1000 if unit == "ns" else us


class Grid:
    """Where the instants of an index lie on a data file's grid: start (datetime64), step
    (timedelta64, or None for fewer than two instants and no sampling), length, and the
    grid index of each instant (None: 0, 1, 2, ...)."""

    def __init__(self, start, step, length, positions=None):
        self.start, self.step, self.length, self.positions = start, step, length, positions


# Instants are checked in blocks of this many, so that a long index costs no copies of it.
BLOCK = 1 << 20


def first_change(counts, step):
    """The position of the first instant that does not lie step after the one before it,
    or None."""
    n = len(counts)
    for a in range(1, n, BLOCK):
        b = min(n, a + BLOCK)
        changed = np.flatnonzero(counts[a:b] - counts[a - 1:b - 1] != step)
        if len(changed):
            return a + int(changed[0])
    return None


def grid_of(counts, unit, sampling, what):
    """The grid of instants counted in integer units ("ns" or "us") from 1970. Without
    sampling they must be a regular grid; with it, they must lie on the grid of that step
    from the first instant, in increasing order, steps missing allowed (undefined there)."""
    counts = np.asarray(counts, dtype=np.int64)
    n = len(counts)
    start = np.datetime64(int(counts[0]), unit) if n else None
    if sampling is not None:
        step = sampling_count(sampling, unit)
        if first_change(counts, step) is None:
            return Grid(start, np.timedelta64(step, unit), n)
        offsets = counts - counts[0]
        off = np.nonzero(offsets % step)[0]
        if len(off):
            raise ValueError(f"{what} does not lie on the grid of step {sampling_text(step, unit)} "
                             f"from its first instant: position {int(off[0])} does not")
        positions = offsets // step
        back = np.nonzero(np.diff(positions) <= 0)[0]
        if len(back):
            raise ValueError(f"{what} does not increase at position {int(back[0]) + 1}")
        return Grid(start, np.timedelta64(step, unit), int(positions[-1]) + 1, positions)
    if n < 2:
        return Grid(start, None, n)
    step = int(counts[1] - counts[0])
    where = first_change(counts, step) if step > 0 else 0
    if where is not None:
        raise ValueError(f"{what} is not a regular grid: its step changes at position {where} "
                         "(a data file's samples lie start + k * sampling; pass sampling= to "
                         "write the instants of an index with missing steps, undefined there)")
    return Grid(start, np.timedelta64(step, unit), n)


def sampling_text(step, unit):
    return str(np.timedelta64(step, unit).astype("timedelta64[us]").astype(np.int64) / 1e6) + " s"


def cftime_counts(instants):
    """cftime instants as exact microseconds from 1970-01-01 of their calendar: differences
    of instants are exact timedeltas, where a count in float64 loses microseconds more than
    285 years from 1970."""
    needs_cftime()
    instants = np.asarray(instants, dtype=object)
    if not len(instants):
        return np.zeros(0, dtype=np.int64)
    first = instants[0]
    one = datetime.timedelta(microseconds=1)
    origin = (first - type(first)(1970, 1, 1, calendar=first.calendar)) // one
    steps = (instants - first).astype("timedelta64[us]").astype(np.int64)
    return steps + np.int64(origin)


def chosen(given, found):
    """An explicit start or sampling holds; None takes what the index says."""
    return found if given is None else given


def per_channel(value, i):
    return value[i] if isinstance(value, (list, tuple)) else value


def given_forms(form_arguments, channels):
    """The stored forms that vqr.write's code, scale, sensitivity and base make (the
    writer's defaults for those not given), or None when none of them is given."""
    if all(form_arguments.get(k) is None for k in ("code", "scale", "sensitivity", "base")):
        return None
    defaults = {"code": "f4", "scale": 1.0, "sensitivity": 1.0, "base": 0.0}
    values = {k: defaults[k] if form_arguments.get(k) is None else form_arguments[k]
              for k in defaults}
    for key, value in values.items():
        if isinstance(value, (list, tuple)) and len(value) != channels:
            raise ValueError(f"{key} has {len(value)} entries for {channels} channels")
    forms = []
    for i in range(channels):
        code, scale, sensitivity, base = (per_channel(values[k], i) for k in defaults)
        if str(code) not in _encoding.CODES:
            raise ValueError(f"unknown code \"{code}\": use u2, u3, u4 or f4")
        for what, number in (("scale", scale), ("sensitivity", sensitivity), ("base", base)):
            if isinstance(number, (bool, np.bool_)) or not isinstance(number, numbers.Real):
                raise TypeError(f"{what} must be a number")
            if not np.isfinite(float(number)):
                raise ValueError(f"{what} must be a finite number, not {number!r}")
        forms.append(_encoding.Form(code, scale, sensitivity, base))
    return forms


def from_frame(frame, start, sampling, forms):
    index = frame.index
    grid = Grid(None, None, len(frame))
    if getattr(index, "dtype", None) is not None and np.issubdtype(index.dtype, np.datetime64):
        if index.tz is not None:
            index = index.tz_convert("UTC").tz_localize(None)
        counts = np.asarray(index.values, dtype="datetime64[ns]").view(np.int64)
        grid = grid_of(counts, "ns", sampling, "the frame's index")
    elif sampling is not None:
        grid.step = sampling
    units = frame.attrs.get("units", {}) if isinstance(frame.attrs.get("units"), dict) else {}
    storage = frame.attrs.get("vqr_encoding")
    storage = storage if isinstance(storage, dict) else {}
    columns = [frame.iloc[:, i] for i in range(frame.shape[1])]
    plans = [Plan(str(c), column.to_numpy(), grid,
                  forms[i] if forms else None, None if forms else storage.get(c))
             for i, (c, column) in enumerate(zip(frame.columns, columns))]
    return dict(start=chosen(start, grid.start), sampling=chosen(sampling, grid.step),
                grid=grid, plans=plans, names=[str(c) for c in frame.columns],
                units=[str(units.get(c, "")) for c in frame.columns])


def time_variables(dataset):
    return [name for name, v in dataset.data_vars.items() if v.dims == ("time",)]


def from_dataset(dataset, start, sampling, forms):
    variables = time_variables(dataset)
    others = [name for name in dataset.data_vars if name not in variables]
    if others:
        raise ValueError(f"variables {others} do not lie along the one dimension \"time\"")
    n = dataset.sizes.get("time", 0)
    grid = Grid(None, None, n)
    if "time" in dataset.coords:
        time = dataset["time"]
        values = time.values
        if np.issubdtype(values.dtype, np.datetime64):
            counts = np.asarray(values, dtype="datetime64[ns]").view(np.int64)
            grid = grid_of(counts, "ns", sampling, "the dataset's time")
        elif values.dtype == object and len(values):
            grid = grid_of(cftime_counts(values), "us", sampling, "the dataset's time")
        step = time.attrs.get("vqr_sampling_us")
        if grid.step is None and isinstance(step, (int, np.integer)) and step > 0:
            grid.step = np.timedelta64(int(step), "us")
        first = time.encoding.get("vqr_start_us")
        if grid.start is None and isinstance(first, (int, np.integer)):
            grid.start = np.datetime64(int(first), "us")
    made = dict(start=chosen(start, grid.start), sampling=chosen(sampling, grid.step),
                grid=grid, plans=[], names=[], units=[], comments=[], rotation=[], delay=[])
    numbers_seen = []
    for i, name in enumerate(variables):
        variable = dataset[name]
        attrs = variable.attrs
        engine_made = "vqr_channel" in attrs
        made["plans"].append(Plan(str(name), variable.variable, grid,
                                  forms[i] if forms else None,
                                  None if forms else variable.encoding))
        made["names"].append(str(attrs.get("long_name", "")) if engine_made else str(name))
        made["units"].append(str(attrs.get("units", "")))
        made["comments"].append(str(attrs.get("comment", "")))
        numbers_seen.append(attrs.get("vqr_channel"))
        made["rotation"].append(float(attrs.get("vqr_rotation", 0.0)))
        made["delay"].append(np.timedelta64(int(attrs.get("vqr_delay_us", 0)), "us"))
    if numbers_seen and None not in numbers_seen and len(set(numbers_seen)) == len(numbers_seen):
        made["numbers"] = [int(n) for n in numbers_seen]
    attrs = dataset.attrs
    made["site"] = str(attrs.get("site", ""))
    made["comment"] = str(attrs.get("comment", ""))
    for key in POSITION:
        if key in dataset.coords and dataset[key].ndim == 0:
            value = dataset[key].values.item()
            text = dataset[key].attrs.get("vqr_text")
            made[key] = text if isinstance(text, str) and _reads_as(text, value) else value
        elif key in attrs:
            made[key] = attrs[key]
    return made


def _reads_as(text, value):
    try:
        return float(text) == float(value)
    except (TypeError, ValueError):
        return False


# A frame or a dataset can only come from pandas or xarray already imported: neither is
# imported here for a plain list of arrays.
def is_frame(value):
    pandas = sys.modules.get("pandas")
    return pandas is not None and isinstance(value, pandas.DataFrame)


def is_dataset(value):
    xarray = sys.modules.get("xarray")
    return xarray is not None and isinstance(value, xarray.Dataset)
