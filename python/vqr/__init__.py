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
the engine "vqr" (vqr.xarray_engine), lazily.

Failures the library reports about a file raise vqr.Error (an OSError with status and
path); unknown channel names KeyError; positions and windows outside a file
IndexError; wrong types TypeError; bad values ValueError. vqr.open checks the sample
files as vqr2sec and vqrdump do and opens the file all the same: f.problems lists what
the check found, and a read of such a channel raises vqr.Error.

The public functions are plain Python functions, so that they pickle by name: Dask and
multiprocessing can send them to worker processes.
"""
from . import _inputs, _vqr
from ._vqr import Channel, DataFile, Error

__version__ = _vqr.__version__
__all__ = ["Channel", "DataFile", "Error", "open", "write", "to_one_second"]

# The compiled types are the package's own: vqr.DataFile, not vqr._vqr.DataFile.
for _type in (Channel, DataFile):
    _type.__module__ = __name__
del _type


def open(name):
    return _vqr.open(name)


def write(name, start=None, sampling=None, arrays=None, names=None, units=None, code=None,
          scale=None, sensitivity=None, base=None, *, comments=None, site=None, latitude=None,
          longitude=None, height=None, comment=None):
    """write(name, start=None, sampling=None, arrays=None, names=None, units=None, code=None,
          scale=None, sensitivity=None, base=None, *, comments=None, site=None, latitude=None,
          longitude=None, height=None, comment=None)
    write(name, start, sampling, arrays, ...)
    write(name, frame_or_dataset, ...)

    Every argument left None takes what a frame or dataset says, else its default: code
    "f4", scale and sensitivity 1.0, base 0.0, empty texts.

    Writes a new data file NAME (header NAME.vqr, sample files NAME.1, NAME.2, ...), one
    channel per array, all on one grid: start (numpy.datetime64 or datetime.datetime; an
    aware one is taken in UTC) and sampling (numpy.timedelta64, datetime.timedelta or
    seconds, rounded to the microsecond).

    arrays: a list of one-dimensional arrays of one length, convertible to float64
    (numeric arrays are converted block by block as they are written, never copied
    whole); or a pandas DataFrame, its columns the channels (named after the columns, with
    the units of df.attrs["units"] where it has them) and a regular DatetimeIndex the grid;
    or an xarray Dataset, its variables along "time" the channels and its time coordinate
    the grid. A Dataset that the engine "vqr" opened is written with each variable's
    channel number, name, unit, comment, code, calibration, rotation and delay from its
    attributes and with the recording's site, comment and position, so that opening the
    result gives the same values, bit for bit, and the same attributes; other data is
    written as "f4". start and sampling, when given, hold over what the index says; an
    index or time coordinate whose step changes is refused (ValueError), and a frame or
    dataset may stand in the place of start: write(name, frame).

    names, units, comments: lists of str, one per channel (None: empty, or what the frame
    or dataset says). code ("u2", "u3", "u4", "f4"), scale, sensitivity and base: one for
    all channels, or a list of one per channel. A value x is stored as
    (x - base) / (scale * sensitivity), plus the code's zero for the integer codes (32767,
    8388607, 2147483647) and rounded half up; values a code cannot hold are stored as
    undefined and read back as NaN (see vqr._vqr.write for every rule). site, comment:
    str; latitude, longitude, height: str or a number (written in its shortest form).

    Existing files of that name are replaced as a whole: the new files are written under
    temporary names and put in place only once the new header is whole on the disk, so a
    failure (vqr.Error) leaves the old file exactly as it was (or none) and no temporary
    file, and a second write to the same name while one runs is refused (vqr.Error). A
    calibration that is not finite, or a NUL character in a text or in NAME, is
    ValueError, raised before anything is written; MemoryError when memory runs out.
    """
    if arrays is None and (_inputs.is_frame(start) or _inputs.is_dataset(start)):
        start, arrays = None, start
    if _inputs.is_frame(arrays):
        made = _inputs.from_frame(arrays, start, sampling)
    elif _inputs.is_dataset(arrays):
        made = _inputs.from_dataset(arrays, start, sampling)
    elif arrays is None:
        raise TypeError("write() needs the arrays: a list of arrays, a DataFrame or a Dataset")
    else:
        made = dict(start=start, sampling=sampling, arrays=arrays)
    given = dict(names=names, units=units, code=code, scale=scale, sensitivity=sensitivity,
                 base=base, comments=comments, site=site, comment=comment, latitude=latitude,
                 longitude=longitude, height=height)
    made.update({key: value for key, value in given.items() if value is not None})
    if made["start"] is None or made["sampling"] is None:
        raise TypeError("write() needs start and sampling, or a frame or dataset whose index "
                        "gives them (two or more instants)")
    for key in ("latitude", "longitude", "height"):
        made[key] = _inputs.position_text(made.get(key), key)
    _vqr.write(name, made.pop("start"), made.pop("sampling"), made.pop("arrays"), **made)


def to_one_second(input, output, threads=None):
    return _vqr.to_one_second(input, output, threads)


open.__doc__ = _vqr.open.__doc__
to_one_second.__doc__ = _vqr.to_one_second.__doc__
