"""The xarray engine "vqr": xarray.open_dataset("rec.vqr"), open_dataset(["day1.vqr", ...])
and open_mfdataset("day*.vqr").

A recording opens as a Dataset with the dimension "time" and one float64 variable per
channel (calibrated values, NaN where a sample is undefined or not stored):

- the time coordinate is made at once from the header's start and sampling; a grid whose
  instants lie outside datetime64[ns] (before 1677-09-21, after 2262-04-11) is handed to
  xarray CF-encoded ("microseconds since" its start), which decodes it with cftime;
- a variable has the CF name of its channel: the channel's name with every character but
  an ASCII letter, digit or underscore made "_" ("wind speed" is wind_speed); a name
  that is empty, does not start with a letter, is a coordinate's, or comes out the same
  for two channels becomes channel_N, N the channel number (channel_N_I, I its
  position, where another channel is named so). Its attributes describe the data: units,
  long_name (the channel's own name, which vqr.write takes back as the name), comment,
  vqr_channel, vqr_rotation and vqr_delay_us. How it is stored is its encoding (which
  arithmetic and resampling drop, and selections keep): vqr_code, vqr_scale,
  vqr_sensitivity, vqr_base, and the stored stretch, vqr_offset and vqr_length on the
  grid of vqr_start_us and vqr_sampling_us; vqr.write uses them only while they hold.
  With pack=True an integer channel's encoding is also its CF packing (dtype,
  scale_factor, add_offset, _FillValue: r * g + (base - K * g) is its calibration), and
  an f4 channel of gain 1 and base 0 has the dtype float32, so that to_netcdf stores the
  recording's own samples. Channels of code "txt" store no numbers and are left out;
- the site and comment are global attributes beside Conventions and featureType;
  latitude, longitude and height are scalar coordinates with CF units where their text
  reads as a number (the text itself in the attribute vqr_text), else text attributes;
  station_name, a scalar coordinate with cf_role "timeseries_id", holds the site, or the
  recording's own name where the site is empty.

Opening reads the header only. The variables are lazy: indexing reads the window asked
for and nothing else, chunks= gives dask arrays, and each read goes through a data file
object of its own (kept for the next read), so that dask's threads read in parallel
without the GIL.

A list or tuple of recordings opens as one Dataset (vqr._join): the recordings joined
along time as vqrcat joins them (the same sampling and channels, starts on one grid, in
time order whatever the order given, a gap NaN; a ValueError names two recordings that do
not join and what differs), with the earliest one's attributes and an encoding that
describes the joined recording. Each element opens as it would alone (a local name or a
URL), and each variable reads a window from the recordings it spans only.

A URL that fsspec opens (http://, memory://, simplecache::https://, ...) is read through
vqr._remote, with storage_options= for fsspec and read_ahead= bytes (default 0): the
header fetched once, each window one ranged read of its bytes.
"""
import os
import re
import stat
import threading
import warnings

import numpy as np

from . import _vqr

try:
    from xarray.backends import BackendArray, BackendEntrypoint
    from xarray.core import indexing
except ImportError as missing:  # the module imports without xarray; the engine needs it
    raise ImportError("the xarray engine needs xarray (Debian: python3-xarray)") from missing

_MAGIC = _vqr.MAGIC  # the bytes that open every text header
_COORDINATES = {
    "latitude": {"units": "degrees_north", "standard_name": "latitude"},
    "longitude": {"units": "degrees_east", "standard_name": "longitude"},
    "height": {"units": "m", "standard_name": "height", "positive": "up"},
}
# A decimal number as a person writes one: no "nan", "inf", "1_000" or hexadecimal.
_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_NANOSECOND_LIMIT = 2**63 - 1  # datetime64[ns] counts from 1970, NaT (-2**63) excluded


def _header_path(name):
    """NAME.vqr for NAME or NAME.vqr (any letter case of the extension), as the library
    names a data file's header."""
    return os.fsdecode(_vqr.header_path(os.fsencode(os.fspath(name))))


def _is_header(path):
    """Whether path is a regular file that starts with the magic of a text header; opened
    without waiting, so that a FIFO cannot hold the caller."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return False
    try:
        return stat.S_ISREG(os.fstat(fd).st_mode) and os.read(fd, len(_MAGIC)) == _MAGIC
    except OSError:
        return False
    finally:
        os.close(fd)


# A window of at least this many samples is read in pieces on several threads at once,
# each through its own data file object, into one array: decoding, not the copy from the
# page cache, is what a large read waits for.
_PIECE = 1 << 20
_readers = None
_reader_count = 1
_readers_lock = threading.Lock()


def _threads(items):
    """The threads for items pieces: the programs' rule (the affinity mask and the
    control group's CPU quota), at most 8."""
    return _vqr.working_threads(items, 8)


def _pool():
    """The threads that read the pieces of large windows, made at the first one (their
    count, _reader_count, by the rule of _threads then)."""
    global _readers, _reader_count
    with _readers_lock:
        if _readers is None:
            from concurrent.futures import ThreadPoolExecutor
            _reader_count = _threads(8)
            _readers = ThreadPoolExecutor(max_workers=_reader_count,
                                          thread_name_prefix="vqr-read")
        return _readers


class _DataFiles:
    """Data file objects of one recording, each used by one thread at a time: a read takes
    a free one or opens a new one, and gives it back afterwards. Pickles as its path (a
    dask worker opens its own)."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.free = []

    def __getstate__(self):
        return {"path": self.path}

    def __setstate__(self, state):
        self.__init__(state["path"])

    def read_into(self, channel, start, out):
        with self.lock:
            f = self.free.pop() if self.free else None
        if f is None:
            f = _open_data_file(self.path)
        try:
            return f.read(channel, start=start, count=len(out), out=out)
        finally:
            with self.lock:
                self.free.append(f)

    def read(self, channel, start, count):
        return self.fill(channel, start, np.empty(count, dtype=np.float64))

    def fill(self, channel, start, out):
        """Reads len(out) samples from grid index start into out (a contiguous float64
        array), a large window in pieces on several threads."""
        count = len(out)
        # A remote window is one ranged read of exactly its bytes. The threads are asked
        # for only where there are pieces to share: finding them reads the affinity mask
        # and the control group's quota, a cost for each of many small reads.
        pieces = count // _PIECE
        if pieces >= 2 and not isinstance(self.path, _remote.Recording):
            pieces = _threads(pieces)
        if pieces < 2:
            return self.read_into(channel, start, out)
        edges = [count * k // pieces for k in range(pieces + 1)]
        reads = [_pool().submit(self.read_into, channel, start + a, out[a:b])
                 for a, b in zip(edges, edges[1:])]
        for done in reads:
            done.result()
        return out

    def close(self):
        with self.lock:
            files, self.free = self.free, []
        for f in files:
            f.close()


from . import _remote  # noqa: E402  URLs (fsspec is imported at the first one)


def _open_data_file(path):
    """A data file object of the library: for a header's path, or for a remote recording
    (vqr._remote.Recording, which pickles with its header's bytes)."""
    return path.open() if isinstance(path, _remote.Recording) else _vqr.open(path)


class _ChannelArray(BackendArray):
    """One channel, read lazily: basic indexing (integers and slices) reads the smallest
    window of the grid that holds what is asked."""

    def __init__(self, files, channel, length):
        self.files = files
        self.channel = channel
        self.shape = (length,)
        self.dtype = np.dtype(np.float64)

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(
            key, self.shape, indexing.IndexingSupport.BASIC, self._read)

    def _read(self, key):
        (index,) = key
        n = self.shape[0]
        if isinstance(index, slice):
            start, stop, step = index.indices(n)
            if step < 0:  # the same elements, read forwards and turned round
                first, last = (start + (len(range(start, stop, step)) - 1) * step, start)
                return self._read((slice(first, last + 1, -step),))[::-1]
            count = max(0, stop - start)
            if count == 0:
                return np.empty(0, dtype=self.dtype)
            values = self._window(start, count)
            return values[::step] if step > 1 else values
        index = int(index)
        return self._window(index + n if index < 0 else index, 1)[0]

    def _window(self, start, count):
        """The count values from grid index start, count > 0."""
        return self.files.read(self.channel, start, count)


# Names of the coordinates the engine makes: no variable takes one.
_RESERVED = frozenset(_COORDINATES) | {"time", "station_name"}
_NOT_IN_A_CF_NAME = re.compile(r"[^A-Za-z0-9_]")


def _cf_name(name):
    """The CF variable name of a channel's name: every character but an ASCII letter,
    digit or underscore becomes "_"; None where the result does not start with a letter
    (an empty name, a leading digit or underscore) or is a coordinate's name."""
    made = _NOT_IN_A_CF_NAME.sub("_", name)
    if not made or not made[0].isascii() or not made[0].isalpha() or made in _RESERVED:
        return None
    return made


def _variable_names(channels):
    """The variable name of each channel, by the rules of the module's docstring: its CF
    name where that is usable and no other channel's, else channel_N (N the channel's
    number; channel_N_I, I its position, where that is taken too, and so on)."""
    made = [_cf_name(c.name) for c in channels]
    counts = {}
    for name in made:
        counts[name] = counts.get(name, 0) + 1
    kept = {name for name in made if name is not None and counts[name] == 1}
    names, taken = [], set(kept)
    for c, name in zip(channels, made):
        if name in kept:
            names.append(name)
            continue
        name = f"channel_{c.number}"
        while name in taken:
            name = f"{name}_{c.index}"
        taken.add(name)
        names.append(name)
    return names


def _stored_encoding(c, stretch, grid, pack):
    """A channel's storage facts, for xarray's encoding: its code and calibration, its
    stored stretch (offset and length on the grid of start and sampling, which the
    encoding holds too: a variable cut from it keeps the stretch's instants); with pack,
    for an integer code, the CF packing that stores its samples in a netCDF file as the
    recording stores them."""
    from . import _encoding
    encoding = {"vqr_code": c.code, "vqr_scale": c.scale, "vqr_sensitivity": c.sensitivity,
                "vqr_base": c.base, "vqr_offset": stretch[0], "vqr_length": stretch[1],
                "vqr_start_us": grid.start, "vqr_sampling_us": grid.step}
    if pack and c.code in _encoding.PACKED_TYPE and c.scale * c.sensitivity != 0:
        encoding.update(_encoding.packing(c.code, c.scale, c.sensitivity, c.base))
    elif pack and c.code == "f4" and c.scale * c.sensitivity == 1 and c.base == 0:
        encoding["dtype"] = np.dtype("float32")  # its values are 4-byte floats exactly
    return encoding


def _channel_attributes(c):
    """What describes a channel's data (its storage facts go to the encoding)."""
    attrs = {}
    if c.unit:
        attrs["units"] = c.unit
    if c.name:
        attrs["long_name"] = c.name
    if c.comment:
        attrs["comment"] = c.comment
    attrs.update(vqr_channel=c.number, vqr_rotation=c.rotation,
                 vqr_delay_us=_microseconds(c.delay))
    return attrs


def _station_name(f, header):
    """The station's name as a CF timeseries_id: the site, or the recording's own name
    where the site is empty."""
    import xarray as xr
    name = f.site or os.path.basename(header)[:-len(".vqr")]
    return xr.Variable((), name, {"cf_role": "timeseries_id", "long_name": "station name"})


def _microseconds(value):
    """A numpy datetime64[us] or timedelta64[us] as its count of microseconds."""
    return int(value.astype(np.int64))


def _nanosecond_grid(first, step, n):
    """The n instants first + k * step as datetime64[ns], made in one pass over the
    integers (an arange of datetime64 goes through numpy's slower generic loop).
    numpy counts an arange's elements in floating point, so its end lies half a step
    past the last instant, where rounding cannot add or drop one."""
    stop = first + (n - 1) * step + step // 2 + 1
    counts = None
    if n and step > 0 and stop <= _NANOSECOND_LIMIT:
        counts = np.arange(first, stop, step, dtype=np.int64)
    if counts is None or len(counts) != n:  # also one instant, or a zero step
        counts = np.arange(n, dtype=np.int64)
        counts *= step
        counts += first
    return counts.view("datetime64[ns]")


class _Grid:
    """A recording's time grid: n instants start + k * step, in microseconds from 1970."""

    def __init__(self, start, step, n):
        self.start, self.step, self.n = start, step, n

    @classmethod
    def of(cls, f):
        return cls(_microseconds(f.start), _microseconds(f.sampling), f.length)


def _time_variable(grid, decode_times, use_cftime):
    """The time coordinate of the grid: datetime64[ns] where every instant fits, else the
    CF encoding for xarray to decode."""
    import xarray as xr
    start, step, n = grid.start, grid.step, grid.n
    last = start + (n - 1) * step if n else start
    # The sampling also as an attribute: a grid of one instant does not show it.
    attrs = {"standard_name": "time", "axis": "T", "vqr_sampling_us": step}
    fits = all(abs(t) * 1000 <= _NANOSECOND_LIMIT for t in (start, last))
    if decode_times and fits and use_cftime is not True:
        return xr.Variable("time", _nanosecond_grid(start * 1000, step * 1000, n), attrs)
    origin = str(np.datetime64(start, "us")).replace("T", " ")
    encoded = dict(attrs, units=f"microseconds since {origin}", calendar="proleptic_gregorian")
    variable = xr.Variable("time", np.arange(n, dtype=np.int64) * step, encoded)
    if not decode_times:
        return variable
    # Outside datetime64[ns] only cftime can hold the instants: asked for at once, xarray
    # does not warn that it falls back to it.
    if not fits or use_cftime:
        from ._inputs import needs_cftime
        needs_cftime()
    coder = xr.coding.times.CFDatetimeCoder(use_cftime=True if not fits else use_cftime)
    decoded = coder.decode(_whole_second_origin(variable, start, step, n), name="time")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", xr.SerializationWarning)
        return xr.Variable("time", np.asarray(decoded.data), decoded.attrs, variable.encoding)


def _whole_second_origin(variable, start, step, n):
    """The CF time variable counted from the whole second at or before the start: cftime
    reads the fraction of a second of an origin through a float and can miss it by a
    microsecond, while whole microseconds from a whole second come out exact. The original
    form stays the encoding (what to_netcdf writes)."""
    import xarray as xr
    second = start // 1_000_000 * 1_000_000
    origin = str(np.datetime64(second, "us").astype("datetime64[s]")).replace("T", " ")
    encoded = dict(variable.attrs, units=f"microseconds since {origin}")
    variable.encoding = {k: variable.attrs[k] for k in ("units", "calendar")}
    return xr.Variable("time", np.arange(n, dtype=np.int64) * step + (start - second), encoded)


def _station(f):
    """The scalar coordinates and the text attributes of the station's position."""
    import xarray as xr
    coords, attrs = {}, {}
    for key, cf in _COORDINATES.items():
        text = getattr(f, key)
        if not text:
            continue
        if _NUMBER.fullmatch(text.strip()) and np.isfinite(float(text)):
            coords[key] = xr.Variable((), float(text), dict(cf, vqr_text=text))
        else:
            attrs[key] = text
    return coords, attrs


def _dropped(drop_variables):
    return set([drop_variables] if isinstance(drop_variables, str) else drop_variables or ())


def _open_recording(path, drop_variables=(), decode_times=True, use_cftime=None, pack=False):
    files = _DataFiles(path)
    with _open_data_file(path) as f:
        grid = _Grid.of(f)
        return _dataset(f, grid, _numeric(f.channels),
                        lambda c: _ChannelArray(files, c.index, grid.n),
                        lambda c: (c.offset, c.length), files.close, _dropped(drop_variables),
                        decode_times, use_cftime, pack)


def _numeric(channels):
    """The channels that become variables: a channel of code "txt" stores no numbers (one
    that stores nothing reads as undefined values)."""
    return [c for c in channels if c.code != "txt" or c.length == 0]


def _dataset(f, grid, channels, array, stretch, close, drop, decode_times, use_cftime, pack):
    """The Dataset of the recording that f describes (texts, position) on grid: each of
    channels (f's that become variables) a variable over the backend array array(c), its
    stored stretch stretch(c) (offset and length) on grid; close lets go of the data
    files."""
    import xarray as xr
    time = _time_variable(grid, decode_times, use_cftime)
    coords, position = _station(f)
    variables = {}
    for c, name in zip(channels, _variable_names(channels)):
        if name in drop:
            continue
        data = indexing.LazilyIndexedArray(array(c))
        variables[name] = xr.Variable("time", data, _channel_attributes(c),
                                      _stored_encoding(c, stretch(c), grid, pack))
    attrs = {"Conventions": "CF-1.8", "featureType": "timeSeries"}
    if f.site:
        attrs["site"] = f.site
    if f.comment:
        attrs["comment"] = f.comment
    attrs.update(position)
    header = f.path
    coords["station_name"] = _station_name(f, header)
    coords = {k: v for k, v in coords.items() if k not in drop}
    if "time" not in drop:
        # The start also where no instant shows it: an empty recording writes back with it.
        time.encoding["vqr_start_us"] = grid.start
        coords["time"] = time
    dataset = xr.Dataset(variables, coords=coords, attrs=attrs)
    dataset.set_close(close)
    dataset.encoding["source"] = header
    return dataset


def _recording(name, storage_options, read_ahead):
    """What a name opens as: a remote recording for a URL, else the header's path."""
    if _remote.is_url(name):
        return _remote.Recording(name, storage_options, read_ahead)
    _remote.local_only(name, storage_options, read_ahead)
    return _header_path(name)


class VqrBackendEntrypoint(BackendEntrypoint):
    """VQR data files (a header NAME.vqr and a sample file per channel) for xarray."""

    description = "VQR data files: lazy, dask-chunked, with CF attributes"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "decode_times",
                               "use_cftime", "pack", "storage_options", "read_ahead")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, decode_times=True,
                     use_cftime=None, pack=False, storage_options=None, read_ahead=0):
        if isinstance(filename_or_obj, (list, tuple)):
            from . import _join
            recordings = [_recording(name, storage_options, read_ahead)
                          for name in filename_or_obj]
            return _join.open_joined(recordings, _dropped(drop_variables), decode_times,
                                     use_cftime, pack)
        return _open_recording(_recording(filename_or_obj, storage_options, read_ahead),
                               drop_variables, decode_times=decode_times,
                               use_cftime=use_cftime, pack=pack)

    def guess_can_open(self, filename_or_obj):
        if isinstance(filename_or_obj, (list, tuple)):  # recordings to join
            return bool(filename_or_obj) and all(map(self.guess_can_open, filename_or_obj))
        if _remote.is_url(filename_or_obj):  # by its name: guessing fetches nothing
            return filename_or_obj.split("?")[0].lower().endswith(".vqr")
        if not isinstance(filename_or_obj, (str, bytes, os.PathLike)):
            return False
        try:
            return _is_header(_header_path(filename_or_obj))
        except (TypeError, ValueError):
            return False
