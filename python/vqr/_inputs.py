"""What vqr.write takes, made into the arguments of the compiled writer: lists of arrays,
pandas DataFrames (columns as channels, a regular DatetimeIndex as the grid) and xarray
Datasets (variables along "time" as channels, with the attributes the engine gives)."""
import numbers
import sys

import numpy as np

# Attributes of a variable the engine made, and the writer's argument each one gives.
CHANNEL_ATTRIBUTES = {"vqr_code": "code", "vqr_scale": "scale",
                      "vqr_sensitivity": "sensitivity", "vqr_base": "base",
                      "vqr_rotation": "rotation", "vqr_delay_us": "delay"}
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


def grid_of(instants, what):
    """The first instant and the step (numpy datetime64[ns], timedelta64[ns]) of a regular
    DatetimeIndex; ValueError for one that is not."""
    counts = np.asarray(instants, dtype="datetime64[ns]").astype(np.int64)
    if len(counts) < 2:
        return (np.datetime64(int(counts[0]), "ns") if len(counts) else None), None
    steps = np.diff(counts)
    if steps[0] <= 0 or (steps != steps[0]).any():
        where = int(np.argmax(steps != steps[0])) + 1 if steps[0] > 0 else 0
        raise ValueError(f"{what} is not a regular grid: its step changes at position {where} "
                         "(a data file's samples lie start + k * sampling)")
    return np.datetime64(int(counts[0]), "ns"), np.timedelta64(int(steps[0]), "ns")


def cftime_grid(instants, what):
    """The same for cftime instants (a grid outside datetime64[ns]), in microseconds."""
    cftime = needs_cftime()
    counts = np.asarray(cftime.date2num(list(instants), "microseconds since 1970-01-01",
                                        calendar="proleptic_gregorian"), dtype=np.float64)
    counts = np.round(counts).astype(np.int64)
    if len(counts) < 2:
        return (np.datetime64(int(counts[0]), "us") if len(counts) else None), None
    steps = np.diff(counts)
    if steps[0] <= 0 or (steps != steps[0]).any():
        raise ValueError(f"{what} is not a regular grid: its step changes")
    return np.datetime64(int(counts[0]), "us"), np.timedelta64(int(steps[0]), "us")


def chosen(given, found):
    """An explicit start or sampling holds; None takes what the index says."""
    return found if given is None else given


def from_frame(frame, start, sampling):
    index = frame.index
    found_start = found_sampling = None
    if getattr(index, "dtype", None) is not None and np.issubdtype(index.dtype, np.datetime64):
        if index.tz is not None:
            index = index.tz_convert("UTC").tz_localize(None)
        found_start, found_sampling = grid_of(index.values, "the frame's index")
    start, sampling = chosen(start, found_start), chosen(sampling, found_sampling)
    units = frame.attrs.get("units", {}) if isinstance(frame.attrs.get("units"), dict) else {}
    arrays = [frame[column].to_numpy() if not frame.columns.has_duplicates
              else frame.iloc[:, i].to_numpy() for i, column in enumerate(frame.columns)]
    return dict(start=start, sampling=sampling, arrays=arrays,
                names=[str(c) for c in frame.columns],
                units=[str(units.get(c, "")) for c in frame.columns])


def from_dataset(dataset, start, sampling):
    variables = [name for name, v in dataset.data_vars.items() if v.dims == ("time",)]
    others = [name for name in dataset.data_vars if name not in variables]
    if others:
        raise ValueError(f"variables {others} do not lie along the one dimension \"time\"")
    found_start = found_sampling = None
    if "time" in dataset.coords:
        values = dataset["time"].values
        if np.issubdtype(values.dtype, np.datetime64):
            found_start, found_sampling = grid_of(values, "the dataset's time")
        elif values.dtype == object and len(values):
            found_start, found_sampling = cftime_grid(values, "the dataset's time")
        step = dataset["time"].attrs.get("vqr_sampling_us")
        if found_sampling is None and isinstance(step, (int, np.integer)) and step > 0:
            found_sampling = np.timedelta64(int(step), "us")
    start, sampling = chosen(start, found_start), chosen(sampling, found_sampling)
    made = dict(start=start, sampling=sampling, arrays=[], names=[], units=[], comments=[])
    per_channel = {argument: [] for argument in CHANNEL_ATTRIBUTES.values()}
    numbers_seen = []
    for name in variables:
        variable = dataset[name]
        attrs = variable.attrs
        engine_made = "vqr_channel" in attrs
        made["arrays"].append(np.asarray(variable.values))
        made["names"].append(str(attrs.get("long_name", "")) if engine_made else str(name))
        made["units"].append(str(attrs.get("units", "")))
        made["comments"].append(str(attrs.get("comment", "")))
        numbers_seen.append(attrs.get("vqr_channel"))
        for attribute, argument in CHANNEL_ATTRIBUTES.items():
            per_channel[argument].append(attrs.get(attribute))
    # The engine's attributes where every variable has them, else the writer's defaults.
    defaults = {"code": "f4", "scale": 1.0, "sensitivity": 1.0, "base": 0.0, "rotation": 0.0,
                "delay": 0}
    for argument, values in per_channel.items():
        made[argument] = [defaults[argument] if v is None else v for v in values]
        if argument == "delay":
            made[argument] = [np.timedelta64(int(v), "us") for v in made[argument]]
        elif argument == "code":
            made[argument] = [str(v) for v in made[argument]]
        else:
            made[argument] = [float(v) for v in made[argument]]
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
