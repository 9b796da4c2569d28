"""How vqr.write stores one variable of a dataset or column of a frame: its stored form
and stretch, and its values handed to the compiled writer a block at a time, each block
checked as it is taken, so that a Dask array is computed chunk by chunk and never held
whole.

A stored form that the data only brought along (the encoding) is used while every finite
value stores and reads back as itself under it; at the first block where one does not,
the write stops (Refit) and is made again with the plain f4 form. A form given to
vqr.write, or the plain f4 form, must store every finite value (not as undefined, not
as an infinity): a value it cannot store is refused with vqr.Error. A stored stretch
from the encoding is used while every value outside it is undefined, else the stretch
trimmed to the defined values, as for data without one."""
import numpy as np

from . import _encoding, _remote, _vqr

STRETCH_KEYS = ("vqr_offset", "vqr_length", "vqr_start_us", "vqr_sampling_us")


class Refit(Exception):
    """The write of channel index stops: its encoding's form ("form") or stretch
    ("stretch") does not hold for a block of its values."""

    def __init__(self, index, reason):
        super().__init__(index, reason)
        self.index, self.reason = index, reason


def refused(header, message):
    return _remote.error(1, header, f"cannot write {header}: {message}")


def is_dask(data):
    dask = __import__("sys").modules.get("dask.array")
    return dask is not None and isinstance(data, dask.Array)


class Values:
    """The values [i0, i1) of a numpy array, an xarray Variable (a window read from a lazy
    one) or a Dask array (its chunks computed one at a time, the last one kept)."""

    def __init__(self, values):
        variable = hasattr(values, "dims")
        # A lazy variable's data property would read it whole: only chunks and _in_memory
        # are asked of it.
        self.dask = variable and values.chunks is not None and is_dask(values.data)
        if self.dask:
            self.data = values.data
            self.edges = np.cumsum((0,) + tuple(self.data.chunks[0]))
            self.held = (-1, None)
        elif not variable or values._in_memory:
            self.data, self.lazy = np.asarray(values.values if variable else values), None
        else:
            self.data, self.lazy = None, values  # read window by window

    def chunk(self, k):
        if self.held[0] != k:
            self.held = (-1, None)  # let go of the last one before computing the next
            self.held = (k, np.asarray(self.data.blocks[k].compute(), dtype=np.float64))
        return self.held[1]

    def take(self, i0, i1):
        if i1 <= i0:
            return np.empty(0, dtype=np.float64)
        if not self.dask:
            part = self.data[i0:i1] if self.data is not None else self.lazy[i0:i1].values
            return np.asarray(part, dtype=np.float64)
        first = int(np.searchsorted(self.edges, i0, side="right")) - 1
        parts = []
        k = first
        while self.edges[k] < i1:
            a, b = self.edges[k], self.edges[k + 1]
            parts.append(self.chunk(k)[max(i0, a) - a:min(i1, b) - a])
            k += 1
        return parts[0] if len(parts) == 1 else np.concatenate(parts)


class Plan:
    def __init__(self, name, values, grid, given, encoding):
        self.name, self.values, self.grid = name, values, grid
        encoding = encoding if isinstance(encoding, dict) else {}
        if given is not None:
            self.form, self.origin = given, "given"
        elif (found := _encoding.form_of(encoding)) is not None:
            self.form, self.origin = found, "encoding"
        else:
            self.form, self.origin = _encoding.Form("f4"), "default"
        self.encoded_stretch = None
        if all(isinstance(encoding.get(k), (int, np.integer)) for k in STRETCH_KEYS):
            self.encoded_stretch = tuple(int(encoding[k]) for k in STRETCH_KEYS)

    def refit(self, reason):
        """After a Refit: the plain f4 form, or the stretch computed from the values."""
        if reason == "form":
            self.form, self.origin = _encoding.Form("f4"), "default"
        else:
            self.encoded_stretch = None

    def stretch(self, start_us, step_us):
        """The stretch (offset, length) of the encoding on the grid written, when it lies
        within it; else None (computed from the values)."""
        if self.encoded_stretch is None or start_us is None or step_us is None:
            return None
        offset, length, origin, sampling = self.encoded_stretch
        if sampling != step_us or offset < 0 or length < 0:
            return None
        moved = origin + offset * sampling - start_us
        if moved % step_us:
            return None
        first = moved // step_us
        if first < 0 or first + length > self.grid.length:
            return None
        return (int(first), int(length))

    def blocks(self, index, header, start, step, stretch):
        return Blocks(self, index, header, start, step, stretch)


class Blocks:
    """A channel as the compiled writer takes it (len and vqr_block), each block checked."""

    def __init__(self, plan, index, header, start, step, stretch):
        self.plan, self.index, self.header = plan, index, header
        self.start, self.step, self.stretch = start, step, stretch
        self.values = Values(plan.values)
        self.grown = False  # a defined value outside the stretch was found
        self.starts_undefined = False

    def __len__(self):
        return self.plan.grid.length

    def grid_values(self, first, n):
        positions = self.plan.grid.positions
        if positions is None:
            return self.values.take(first, first + n)
        i0, i1 = np.searchsorted(positions, [first, first + n])
        out = np.full(n, np.nan)
        out[positions[i0:i1] - first] = self.values.take(int(i0), int(i1))
        return out

    def instant(self, k):
        if self.start is None:
            return f"grid index {k}"
        try:
            start = np.datetime64(self.start)
            at = start if self.step is None else start + k * np.timedelta64(self.step)
            return f"{at} (grid index {k})"
        except (TypeError, ValueError, OverflowError):
            return f"grid index {k}"

    def vqr_block(self, first, n):
        x = np.ascontiguousarray(self.grid_values(first, n), dtype=np.float64)
        plan, form = self.plan, self.plan.form
        if form.gain == 0 and np.isfinite(x).any():
            k = first + int(np.argmax(np.isfinite(x)))
            raise refused(self.header, f"variable {plan.name!r} cannot be stored with a gain "
                          f"(scale times sensitivity) of 0: no stored value reads back as "
                          f"itself; its first value is at {self.instant(k)}")
        ok = form.holds(x) if plan.origin == "encoding" else form.storable(x)
        if not ok.all():
            k = int(np.argmin(ok))
            if plan.origin == "encoding":
                raise Refit(self.index, "form")
            what = ("as f4" if form.code == "f4" and plan.origin == "default" else
                    f"with code {form.code}, scale {form.scale:g}, sensitivity "
                    f"{form.sensitivity:g} and base {form.base:g}")
            raise refused(self.header, f"variable {plan.name!r} cannot be stored {what}: its "
                          f"value {x[k]!r} at {self.instant(first + k)} would be stored as "
                          "undefined or read back as an infinity")
        if self.stretch is not None and not self.grown:
            self.check_stretch(first, x)
        return x

    def check_stretch(self, first, x):
        """At the first defined value outside the given stretch, the writer goes on with
        the trimmed stretch; it can do so unless undefined values at the given stretch's
        start are stored already (the trimmed stretch starts at a defined value): then the
        write is made again."""
        offset, length = self.stretch
        if first <= offset < first + len(x):
            self.starts_undefined = bool(np.isnan(x[offset - first]))
        k = np.arange(first, first + len(x))
        outside = np.flatnonzero(((k < offset) | (k >= offset + length)) & ~np.isnan(x))
        if len(outside):
            self.grown = True
            if first + outside[0] >= offset + length > offset and self.starts_undefined:
                raise Refit(self.index, "stretch")


def microseconds_of(start):
    """An instant (numpy.datetime64, datetime.datetime) in microseconds from 1970, or None."""
    import datetime
    try:
        if isinstance(start, datetime.datetime) and start.utcoffset() is not None:
            start = start.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        return int(np.datetime64(start).astype("datetime64[us]").astype(np.int64))
    except (TypeError, ValueError, OverflowError):
        return None


def write_plans(name, plans, grid, made, trim):
    """Writes the channels of a frame or dataset; a Refit makes the write again, with the
    plain form or the computed stretch of the channel that stopped it."""
    import os
    import warnings
    from ._inputs import sampling_count
    try:
        header = os.fsdecode(os.fspath(name)) + ".vqr"
    except TypeError:
        header = repr(name)
    start, sampling = made.pop("start"), made.pop("sampling")
    start_us = microseconds_of(start)
    try:
        step_us = sampling_count(sampling, "us")
    except (TypeError, ValueError):
        step_us = None  # the compiled writer says what is wrong with it
    step = None if step_us is None else np.timedelta64(step_us, "us")
    for _ in range(2 * len(plans) + 1):
        stretches = [plan.stretch(start_us, step_us) for plan in plans]
        arrays = [plan.blocks(i, header, start, step, stretches[i])
                  for i, plan in enumerate(plans)]
        try:
            _vqr.write(name, start, sampling, arrays, code=[p.form.code for p in plans],
                       scale=[p.form.scale for p in plans],
                       sensitivity=[p.form.sensitivity for p in plans],
                       base=[p.form.base for p in plans], stretches=stretches, trim=trim,
                       **made)
            return
        except Refit as stopped:
            plan = plans[stopped.index]
            if stopped.reason == "form":
                form = plan.form
                warnings.warn(
                    f"vqr.write: variable {plan.name!r} is written as f4 with gain 1 and base "
                    f"0: not every value of it stores and reads back as itself with the code "
                    f"{form.code}, scale {form.scale:g}, sensitivity {form.sensitivity:g} and "
                    f"base {form.base:g} of its encoding", UserWarning, stacklevel=3)
            plan.refit(stopped.reason)
            del arrays
