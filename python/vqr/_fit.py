"""vqr.fit_encoding: CF packings kept only where every value of a variable fits them."""
import numpy as np

from . import _encoding
from ._inputs import BLOCK
from ._plan import Values



def float32_holds(values, encoding):
    with np.errstate(all="ignore"):
        return bool(((values.astype(np.float32) == values) | np.isnan(values)).all())


def holds_for(variable, encoding, holds):
    """Whether holds(values, encoding) for every block of the variable's values."""
    if variable.ndim != 1:
        return holds(np.asarray(variable.values, dtype=np.float64), encoding)
    values = Values(variable)
    n = variable.shape[0]
    return all(holds(values.take(first, min(n, first + BLOCK)), encoding)
               for first in range(0, n, BLOCK))


def fit_encoding(dataset):
    fitted = dataset.copy(deep=False)
    for variable in fitted.data_vars.values():
        encoding = variable.encoding
        if all(k in encoding for k in _encoding.PACKING_KEYS):
            holds = _encoding.packing_holds
        elif np.dtype(encoding.get("dtype", "float64")) == np.float32:
            holds = float32_holds  # an f4 channel's values, stored as 4-byte floats
        else:
            continue
        if not holds_for(variable.variable, encoding, holds):
            variable.encoding = {k: v for k, v in encoding.items()
                                 if k not in _encoding.PACKING_KEYS}
    return fitted
