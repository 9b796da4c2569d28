"""vqr.fit_encoding: CF packings kept only where every value of a variable fits them."""
import numpy as np

from . import _encoding
from ._plan import Values

BLOCK = 1 << 20


def holds_for(variable, encoding):
    values = Values(variable)
    n = variable.shape[0] if variable.ndim else 1
    if variable.ndim != 1:
        return _encoding.packing_holds(np.asarray(variable.values, dtype=np.float64), encoding)
    for first in range(0, n, BLOCK):
        if not _encoding.packing_holds(values.take(first, min(n, first + BLOCK)), encoding):
            return False
    return True


def fit_encoding(dataset):
    fitted = dataset.copy(deep=False)
    for name, variable in fitted.variables.items():
        encoding = variable.encoding
        if not all(k in encoding for k in _encoding.PACKING_KEYS):
            continue
        if not holds_for(variable, encoding):
            variable.encoding = {k: v for k, v in encoding.items()
                                 if k not in _encoding.PACKING_KEYS}
    return fitted
