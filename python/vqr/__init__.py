"""VQR data files in numpy, pandas and xarray, read and written by the system's own library.

A data file is a text header NAME.vqr and one sample file per channel, all channels on
one time grid: grid index k lies at start + k * sampling.

    import vqr
    with vqr.open("examples/rec") as f:
        f.start, f.sampling, f.length, f.channels
        values = f.read("temperature")   # float64, undefined samples NaN
        times = f.times()                # datetime64[us]
        frame = f.to_pandas()
    vqr.write("out", start, sampling, [values], names=["temperature"])
    vqr.to_one_second("examples/rec", "rec1s")  # the vqr2sec conversion, silent

With xarray installed, xarray.open_dataset("examples/rec.vqr") opens a recording through
the engine "vqr" (vqr.xarray_engine), lazily, with the storage facts of each channel in
its encoding, and open_dataset(["day1.vqr", "day2.vqr", ...]) recordings joined along
time as vqrcat joins them; pack=True makes them CF packing for to_netcdf, and vqr.fit_encoding(ds)
drops the packings that a combined dataset's values do not fit. vqr.write(name, ds)
writes a dataset back, with its stored form only where that holds for every value.

Failures the library reports about a file raise vqr.Error (an OSError with status and
path); unknown channel names KeyError; positions and windows outside a file
IndexError; wrong types TypeError; bad values ValueError. vqr.open checks the sample
files as vqr2sec and vqrdump do and opens the file all the same: f.problems lists what
the check found, and a read of such a channel raises vqr.Error.

The public functions are plain Python functions, so that they pickle by name: Dask and
multiprocessing can send them to worker processes.
"""
from . import _inputs, _plan, _vqr
from ._vqr import Channel, DataFile, Error

__version__ = _vqr.__version__
__all__ = ["Channel", "DataFile", "Error", "open", "write", "to_one_second", "fit_encoding"]

# The compiled types are the package's own: vqr.DataFile, not vqr._vqr.DataFile.
for _type in (Channel, DataFile):
    _type.__module__ = __name__
del _type


from . import _remote  # noqa: E402  URLs (fsspec is imported at the first one)


def open(name, *, storage_options=None, read_ahead=0):
    if _remote.is_url(name):
        return _remote.open(name, storage_options, read_ahead)
    _remote.local_only(name, storage_options, read_ahead)
    return _vqr.open(name)


def write(name, start=None, sampling=None, arrays=None, names=None, units=None, code=None,
          scale=None, sensitivity=None, base=None, *, comments=None, site=None, latitude=None,
          longitude=None, height=None, comment=None, trim=True):
    """write(name, start=None, sampling=None, arrays=None, names=None, units=None, code=None,
          scale=None, sensitivity=None, base=None, *, comments=None, site=None, latitude=None,
          longitude=None, height=None, comment=None, trim=True)
    write(name, start, sampling, arrays, ...)
    write(name, frame_or_dataset, sampling=None, ...)

    Every argument left None takes what a frame or dataset says, else its default: code
    "f4", scale and sensitivity 1.0, base 0.0, empty texts.

    Writes a new data file NAME (header NAME.vqr, sample files NAME.1, NAME.2, ...), one
    channel per array, all on one grid: start (numpy.datetime64 or datetime.datetime; an
    aware one is taken in UTC) and sampling (numpy.timedelta64, datetime.timedelta or
    seconds, rounded to the microsecond).

    arrays: a list of one-dimensional arrays of one length, convertible to float64
    (numeric arrays are converted block by block as they are written, never copied
    whole); or a pandas DataFrame, its columns the channels (named after the columns, with
    the units of df.attrs["units"] where it has them) and a DatetimeIndex the grid; or an
    xarray Dataset, its variables along "time" the channels and its time coordinate the
    grid. A frame or dataset may stand in the place of start: write(name, frame).

    The grid of a frame or dataset: its instants must be a regular grid (ValueError
    otherwise, which says to pass sampling=); with sampling=S they must lie on the grid of
    step S from the first instant, in increasing order, and the steps missing are written
    undefined. start, when given, holds over the first instant.

    A dataset variable is written with its channel number, name (its long_name, which
    holds the channel's name, for a variable the engine "vqr" made), unit, comment,
    rotation and delay from its attributes, and the dataset with the recording's site,
    comment and position. Its stored form (code and calibration) and stored stretch
    come from its encoding, where the engine puts them, and are used only while they
    hold: the form while every finite value stores and reads back as itself under it,
    with the calibration as the header keeps it (six significant digits); the stretch
    while every value outside it is undefined. So a dataset the engine opened writes back
    the same values, bit for bit, with the same attributes and stored form, and a derived
    one (sums, means, a month of several calibrations) loses no value: a variable whose
    form does not hold is written as "f4" with gain 1 and base 0 (values rounded to
    4-byte floats), with a UserWarning naming it. A frame's df.attrs["vqr_encoding"] (a
    dict by column of the same keys) is taken alike. code, scale, sensitivity or base
    given to write make the stored form of every variable (the defaults above for those
    not given). A finite value that the form cannot store (as undefined, or as an
    infinity: from 1e38 up or below the 4-byte float range for "f4", outside the code's
    range for the others; every value with a gain of 0) is refused: vqr.Error naming the
    variable and the instant of the first such value, nothing written. Dask arrays are
    computed chunk by chunk, checked and written as they come, never held whole; when a
    late chunk finds a form that does not hold, the chunks are computed a second time.

    names, units, comments: lists of str, one per channel (None: empty, or what the frame
    or dataset says). code ("u2", "u3", "u4", "f4"), scale, sensitivity and base: one for
    all channels, or a list of one per channel. A value x is stored as
    (x - base) / (scale * sensitivity), plus the code's zero for the integer codes (32767,
    8388607, 2147483647) and rounded half up; in a list of arrays, values a code cannot
    hold are stored as undefined and read back as NaN (see vqr._vqr.write for every
    rule). site, comment: str; latitude, longitude, height: str or a number (written in
    its shortest form).

    Each channel stores the stretch of the grid from its first value that is not NaN to
    its last: the undefined values before and after it take no bytes (trim=False stores
    them as undefined samples). A stretch from a dataset's encoding is kept as it is.

    Existing files of that name are replaced as a whole: the new files are written under
    temporary names and put in place only once the new header is whole on the disk, so a
    failure (vqr.Error) leaves the old file exactly as it was (or none) and no temporary
    file, and a second write to the same name while one runs is refused (vqr.Error). A
    calibration that is not finite, or a NUL character in a text or in NAME, is
    ValueError, raised before anything is written; MemoryError when memory runs out.
    """
    if arrays is None and (_inputs.is_frame(start) or _inputs.is_dataset(start)):
        start, arrays = None, start
    form_arguments = dict(code=code, scale=scale, sensitivity=sensitivity, base=base)
    if _inputs.is_frame(arrays) or _inputs.is_dataset(arrays):
        forms = _inputs.given_forms(form_arguments, arrays.shape[1] if _inputs.is_frame(arrays)
                                    else len(_inputs.time_variables(arrays)))
        made = (_inputs.from_frame if _inputs.is_frame(arrays) else _inputs.from_dataset)(
            arrays, start, sampling, forms)
        form_arguments = {}
    elif arrays is None:
        raise TypeError("write() needs the arrays: a list of arrays, a DataFrame or a Dataset")
    else:
        made = dict(start=start, sampling=sampling, arrays=arrays)
    given = dict(names=names, units=units, comments=comments, site=site, comment=comment,
                 latitude=latitude, longitude=longitude, height=height, **form_arguments)
    made.update({key: value for key, value in given.items() if value is not None})
    if made["start"] is None or made["sampling"] is None:
        raise TypeError("write() needs start and sampling, or a frame or dataset whose index "
                        "gives them (two or more instants)")
    for key in ("latitude", "longitude", "height"):
        made[key] = _inputs.position_text(made.get(key), key)
    plans = made.pop("plans", None)
    grid = made.pop("grid", None)
    if plans is None:
        _vqr.write(name, made.pop("start"), made.pop("sampling"), made.pop("arrays"), trim=trim,
                   **made)
        return
    _plan.write_plans(name, plans, grid, made, trim)


def to_one_second(input, output, threads=None):
    return _vqr.to_one_second(input, output, threads)


open.__doc__ = """open(name)
open(url, *, storage_options=None, read_ahead=0)

""" + _vqr.open.__doc__ + """

The name may also be a URL that fsspec opens (http://, https://, file://, memory://, a
chain such as simplecache::https://..., and others where their back end is installed),
with storage_options= handed to fsspec (headers, client_kwargs={"timeout": ...}). The
header is fetched once; each read of a channel is one ranged request of exactly the bytes
it stores, plus read_ahead bytes after them when asked for (kept for the next read). The
sample files must lie below the header's directory on the same server: a header naming
another scheme, host or a place above its directory is refused for that channel (listed
in problems). Remote URLs need fsspec (and aiohttp for http and https); messages name
the URL without its user information or query."""
to_one_second.__doc__ = _vqr.to_one_second.__doc__


def fit_encoding(dataset):
    """fit_encoding(dataset) -> xarray.Dataset

    The dataset (a shallow copy: the values are not copied or loaded) with every CF
    packing (scale_factor, add_offset, _FillValue and the integer dtype, which the engine
    "vqr" gives integer channels with pack=True) dropped from the encoding of each
    variable whose values it does not hold for: a value that would not pack to an integer
    of its type other than the fill value, or would unpack to something else. Such a
    packing comes from the first recording that open_mfdataset combined, or from data
    computed since; to_netcdf would store the other values wrongly. A dropped packing
    stores the variable as its values read (float64). Dask arrays are computed chunk by
    chunk.
    """
    from . import _fit
    return _fit.fit_encoding(dataset)
