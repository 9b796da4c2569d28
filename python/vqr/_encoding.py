"""Stored forms: which values a channel's code and calibration store, and which of them
read back as themselves, computed as the library stores and reads a sample; and the CF
packing of an integer channel for netCDF.

A value x is stored, with g = scale * sensitivity and K the code's zero, as
y = (x - base) / g + K + 0.5 truncated (integer codes; in range only from 0 to below the
marker) or as y = (x - base) / g rounded to a 4-byte float (f4; up to 1e38), and reads
back as (r - K) * g + base, NaN past 1e38. The calibration is the one the header keeps:
six significant digits."""
import numpy as np

CODES = ("u2", "u3", "u4", "f4")
# The stored zero when writing (its .5 rounds half up) and when reading, and the marker.
WRITE_ZERO = {"u2": 32767.5, "u3": 8388607.5, "u4": 2147483647.5, "f4": 0.0}
READ_ZERO = {"u2": 32767.0, "u3": 8388607.0, "u4": 2147483647.0, "f4": 0.0}
MARKER = {"u2": 0xFFFF, "u3": 0xFFFFFF, "u4": 0xFFFFFFFF}
# The packed integer type of each integer code in a netCDF file: u3 takes four bytes.
PACKED_TYPE = {"u2": np.dtype("uint16"), "u3": np.dtype("uint32"), "u4": np.dtype("uint32")}
MAX_VALID = float(np.float32(1e38))  # the largest value a reader hands out
STORAGE_KEYS = ("vqr_code", "vqr_scale", "vqr_sensitivity", "vqr_base")
PACKING_KEYS = ("dtype", "scale_factor", "add_offset", "_FillValue")


def as_header_keeps(number):
    """A calibration number as the header writes and reads it: six significant digits."""
    return float(format(float(number), ".6g"))


class Form:
    """A code and its calibration, as the header will keep them."""

    def __init__(self, code, scale=1.0, sensitivity=1.0, base=0.0):
        self.code = str(code)
        self.scale = as_header_keeps(scale)
        self.sensitivity = as_header_keeps(sensitivity)
        self.base = as_header_keeps(base)

    @property
    def gain(self):
        return self.scale * self.sensitivity

    def __repr__(self):
        return (f"Form({self.code!r}, scale={self.scale!r}, sensitivity={self.sensitivity!r}, "
                f"base={self.base!r})")

    def stored_and_read(self, x):
        """For float64 values x: whether each is stored (not as the undefined marker, not
        read back as an infinity or NaN), and the value it reads back as."""
        g, base = self.gain, self.base
        with np.errstate(all="ignore"):
            y = (x - base) / g + WRITE_ZERO[self.code]
            if self.code == "f4":
                kept = (x < 1.5e38) & (y <= MAX_VALID)
                stored = np.where(kept, y, 0.0).astype(np.float32).astype(np.float64)
                back = (stored - 0.0) * g + base
            else:
                kept = (x < 1.5e38) & (0.0 <= y) & (y < MARKER[self.code])
                stored = np.trunc(np.where(kept, y, 0.0))
                back = (stored - READ_ZERO[self.code]) * g + base
            kept &= np.isfinite(back) & (back <= MAX_VALID)
        return kept, back

    def storable(self, x):
        """Whether each finite value of x is stored as a finite value (NaN and the
        infinities, which are stored as the code stores them: True)."""
        kept, _ = self.stored_and_read(x)
        return kept | ~np.isfinite(x)

    def holds(self, x):
        """Whether each finite value of x is stored and reads back as itself (NaN and the
        infinities: True)."""
        kept, back = self.stored_and_read(x)
        return (kept & (back == x)) | ~np.isfinite(x)


def form_of(encoding):
    """The stored form an encoding (or a frame's attrs) names, or None."""
    if not isinstance(encoding, dict) or not all(k in encoding for k in STORAGE_KEYS):
        return None
    try:
        form = Form(encoding["vqr_code"], encoding["vqr_scale"], encoding["vqr_sensitivity"],
                    encoding["vqr_base"])
    except (TypeError, ValueError):
        return None
    if form.code not in CODES or not all(np.isfinite([form.scale, form.sensitivity, form.base])):
        return None
    return form


def packing(code, scale, sensitivity, base):
    """The CF packing of an integer channel: a stored r reads as (r - K) * g + base, that is
    r * g + (base - K * g)."""
    g = scale * sensitivity
    return {"dtype": PACKED_TYPE[code], "scale_factor": g,
            "add_offset": base - READ_ZERO[code] * g, "_FillValue": MARKER[code]}


def packing_bound(encoding):
    """How far a value read through the CF packing may lie from the value the recording
    reads: r * g + (base - K * g) and (r - K) * g + base differ by rounding, a few units in
    the last place of K * g and base."""
    return 4 * np.finfo(np.float64).eps * (abs(encoding["add_offset"]) +
                                           2 * abs(encoding["scale_factor"]) * 2.0**32)


def packing_holds(values, encoding):
    """Whether every value of an array (NaN aside) packs to an integer of the packed type
    other than the fill value, which unpacks to it within packing_bound."""
    dtype = np.dtype(encoding["dtype"])
    scale, offset, fill = encoding["scale_factor"], encoding["add_offset"], encoding["_FillValue"]
    with np.errstate(all="ignore"):
        packed = np.around((values - offset) / scale)
        info = np.iinfo(dtype)
        fits = (packed >= info.min) & (packed <= info.max) & (packed != fill)
        near = np.abs(packed * scale + offset - values) <= packing_bound(encoding)
    return bool(((fits & near) | np.isnan(values)).all())
