"""The vossfilters library for Python: the wide band-pass filter and the Voss
predictor on numpy arrays, through ctypes (no compiled extension).

    import vossfilters
    band_pass = vossfilters.wide_band_pass(prices, 20)   # period 20
    predictor = vossfilters.voss(prices, 20, 1)          # period 20, predict 1

Both take a one-dimensional numpy array or any sequence of real numbers, pass
it to the library as contiguous float32 (a converted copy when needed; the
caller's data is never changed) and return a new float32 array of the same
length. The results are exactly those of the C entry points, leading zeros and
all; the arguments the C functions define (period 0, negative values, ...)
give the same results here.

What C leaves to its caller is checked here instead: the series must be
one-dimensional, hold real numbers and have at most 2**31 - 1 elements;
period and predict must be integers in int32 range. Anything else raises
TypeError or ValueError before the library is called.

The library is found, in this order:
  1. the path given to ``load(path)`` or ``Library(path)``;
  2. the path in the environment variable VOSSFILTERS_LIBRARY;
  3. beside this file (libvossfilters.so, libvossfilters.so.1,
     vossfilters.dll or libvossfilters.dylib).
A 32-bit DLL needs a 32-bit Python.
"""
import ctypes
import operator
import os
import sys

import numpy as np

__all__ = ["LIBRARY_ENV", "Library", "load", "wide_band_pass", "voss"]

LIBRARY_ENV = "VOSSFILTERS_LIBRARY"

_INT32_MIN = -(2**31)
_INT32_MAX = 2**31 - 1

if sys.platform == "win32":
    _FILE_NAMES = ("vossfilters.dll",)
elif sys.platform == "darwin":
    _FILE_NAMES = ("libvossfilters.dylib",)
else:
    _FILE_NAMES = ("libvossfilters.so", "libvossfilters.so.1")


def _find_library():
    path = os.environ.get(LIBRARY_ENV)
    if path:
        return path
    folder = os.path.dirname(os.path.abspath(__file__))
    for name in _FILE_NAMES:
        candidate = os.path.join(folder, name)
        if os.path.isfile(candidate):
            return candidate
    raise OSError(
        f"vossfilters library not found: set {LIBRARY_ENV} to its path, "
        f"put {_FILE_NAMES[0]} beside {os.path.abspath(__file__)}, "
        f"or call vossfilters.load(path)")


def _int32(value, name):
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be an integer, not a bool")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__}") from None
    if not _INT32_MIN <= number <= _INT32_MAX:
        raise ValueError(f"{name} must fit in a 32-bit signed integer, got {number}")
    return number


def _series(series):
    """The series as a contiguous float32 array; the caller's object is only read."""
    if isinstance(series, (str, bytes)):
        raise TypeError(f"series must hold real numbers, got {type(series).__name__}")
    array = np.asarray(series)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"series must hold real numbers, got dtype {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"series must be one-dimensional, got shape {array.shape}")
    if array.size > _INT32_MAX:
        raise ValueError(f"series has {array.size} elements; at most {_INT32_MAX} fit a call")
    return np.ascontiguousarray(array, dtype=np.float32)


_FLOATS = ctypes.POINTER(ctypes.c_float)


def _pointer(array):
    return array.ctypes.data_as(_FLOATS)


class Library:
    """One loaded copy of the library. ``Library()`` finds it as described in
    the module's documentation; ``Library(path)`` loads that file."""

    def __init__(self, path=None):
        self.path = os.fspath(path) if path is not None else _find_library()
        try:
            handle = ctypes.CDLL(self.path)  # cdecl, also on 32-bit Windows
        except OSError as error:
            raise OSError(f"cannot load the vossfilters library {self.path!r}: {error}") from error
        self._wide_band_pass = handle.WideBandPassFilter
        self._wide_band_pass.argtypes = [_FLOATS, ctypes.c_int32, ctypes.c_int32, _FLOATS]
        self._wide_band_pass.restype = None
        self._voss = handle.Voss
        self._voss.argtypes = [_FLOATS, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, _FLOATS]
        self._voss.restype = None

    def __repr__(self):
        return f"vossfilters.Library({self.path!r})"

    def wide_band_pass(self, series, period):
        """Band-pass of relative bandwidth 0.25 centred on cycles of `period`
        samples. The first 5 values are 0."""
        period = _int32(period, "period")
        data = _series(series)
        output = np.empty(data.size, dtype=np.float32)
        self._wide_band_pass(_pointer(data), period, data.size, _pointer(output))
        return output

    def voss(self, series, period, predict):
        """Voss predictor of order 3 * `predict` on the band-pass centred on
        `period`; it leads the band-pass by about `predict` samples. The first
        3 * predict + 5 values are 0."""
        period = _int32(period, "period")
        predict = _int32(predict, "predict")
        data = _series(series)
        output = np.empty(data.size, dtype=np.float32)
        self._voss(_pointer(data), period, predict, data.size, _pointer(output))
        return output


_default = None


def load(path=None):
    """Loads the library (from `path`, or found as described above) and makes
    it the one the module-level functions use. Returns the Library."""
    global _default
    _default = Library(path)
    return _default


def _library():
    return _default if _default is not None else load()


def wide_band_pass(series, period):
    """``Library.wide_band_pass`` on the module's library (loaded on first use)."""
    return _library().wide_band_pass(series, period)


def voss(series, period, predict):
    """``Library.voss`` on the module's library (loaded on first use)."""
    return _library().voss(series, period, predict)
