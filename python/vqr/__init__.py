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
IndexError; wrong types TypeError; bad values ValueError.

The public functions are plain Python functions, so that they pickle by name: Dask and
multiprocessing can send them to worker processes.
"""
from . import _vqr
from ._vqr import Channel, DataFile, Error

__version__ = _vqr.__version__
__all__ = ["Channel", "DataFile", "Error", "open", "write", "to_one_second"]

# The compiled types are the package's own: vqr.DataFile, not vqr._vqr.DataFile.
for _type in (Channel, DataFile):
    _type.__module__ = __name__
del _type


def open(name):
    return _vqr.open(name)


def write(name, start, sampling, arrays, names=None, units=None, code="f4", scale=1.0,
          sensitivity=1.0, base=0.0):
    _vqr.write(name, start, sampling, arrays, names, units, code, scale, sensitivity, base)


def to_one_second(input, output):
    return _vqr.to_one_second(input, output)


open.__doc__ = _vqr.open.__doc__
write.__doc__ = _vqr.write.__doc__
to_one_second.__doc__ = _vqr.to_one_second.__doc__
