"""vossfilters: the wide band-pass filter and the Voss predictor for numpy
arrays and pandas objects, computed by the vossfilters shared library through
ctypes (no compiled extension; one wheel serves every Python 3).

    import vossfilters
    band_pass = vossfilters.wide_band_pass(prices, period=20)
    predictor = vossfilters.voss(prices, period=20, predict=1)

``prices`` may be a pandas Series or DataFrame (the same kind comes back, with
its index, name and columns), a polars Series or DataFrame, a pyarrow Array or
ChunkedArray or any object exporting an Arrow C stream (the same kind back,
null where the values are missing), a numpy array of any real dtype or a
sequence of numbers. ``vossfilters.polars`` has the filters as polars
expressions (``select``, ``with_columns``, ``over``). The library computes in float32 series and 64-bit arithmetic; the
results come back as float64 by default (widened exactly, so each value is
the library's float32 value) or as float32 with ``dtype=numpy.float32``.

Missing values: NaN (and pandas NA) before the first valid value are skipped,
the filter starts at that value and the output is NaN up to there. The first
``wide_band_pass_lookback(period)`` or ``voss_lookback(period, predict)``
outputs from the start are warm-up and NaN too, unless ``warm_up="zero"``
asks for the library's own 0.0 values. A NaN after the start propagates
through the recursion to every later output (fill it, or filter each
unbroken stretch on its own).

Many series at once: a DataFrame, an array with more than one dimension, a
sequence of periods (or predicts) for a sweep, and ``by=`` group keys for a
long table all run through the stream library's engine, each series with
exactly the values of its own call; ``workers`` threads share the series.

Bar by bar: ``VossStream(period, predict)`` and ``WideBandPassStream(period)``
take one value (``update``, ``peek``) or a block (``update_many``) at a time
and give exactly what the functions give for the whole series.

The library file is found, in this order: the path given to ``load(path)``
or ``Library(path)``; the environment variable VOSSFILTERS_LIBRARY; the file
installed inside this package; beside the package folder; in a source
checkout, build/default/bin. Before it is loaded, its header is read: a file
built for another processor or bitness than this Python (a 32-bit DLL in a
64-bit Python), or no library at all, raises LibraryFileError (an OSError)
saying which. Each function's own text: help(vossfilters.voss) and so on;
the whole guide: https://github.com/vossfilters/vossfilters/blob/main/docs/python.md
(also the package's page on the Python Package Index).
"""
from __future__ import annotations

import importlib
import os
import re
import threading
from typing import TYPE_CHECKING, Any, Optional, Sequence, overload

import numpy as np
from numpy.typing import ArrayLike, DTypeLike, NDArray

from ._binary import LibraryFileError, check_library_file
from ._arguments import voss_lookback, wide_band_pass_lookback
from ._interop import ArrowTable, ArrowValues
from ._library import LIBRARY_ENV, Axis, Library, Out, PathLike, Periods, WarmUp, find_library
from ._streams import STREAM_LIBRARY_ENV, VossStream, WideBandPassStream
from ._streams import restore as restore_stream

if TYPE_CHECKING:
    import pandas

__all__ = [
    "ArrowTable", "ArrowValues", "LIBRARY_ENV", "Library", "LibraryFileError", "STREAM_LIBRARY_ENV", "VossStream", "WideBandPassStream",
    "__version__", "check_library_file", "find_library", "library", "load", "restore_stream", "voss",
    "voss_lookback", "wide_band_pass", "wide_band_pass_lookback",
]


def _source_tree_version() -> str:
    """The CMake project's version, when the package is used from a source
    checkout (an installed package has _version.py, written by its build)."""
    cmake_lists = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "CMakeLists.txt")
    try:
        with open(cmake_lists, encoding="utf-8") as file:
            text = file.read()
    except OSError:
        return "0+unknown"
    found = re.search(r"project\s*\(\s*vossfilters\b[^)]*?\bVERSION\s+([0-9][0-9.]*)", text)
    return found.group(1) if found else "0+unknown"


__version__: str
try:  # written by the build of an installed package
    __version__ = importlib.import_module("._version", __name__).__version__
except ImportError:
    __version__ = _source_tree_version()

_default: Optional[Library] = None
_default_lock = threading.Lock()


def load(path: Optional[PathLike] = None) -> Library:
    """Loads the library (from `path`, or found as described above) and makes
    it the one the module-level functions use. Returns the Library."""
    global _default
    loaded = Library(path)
    with _default_lock:
        _default = loaded
    return loaded


def library() -> Library:
    """The Library the module-level functions use, loaded on first use."""
    global _default
    with _default_lock:
        if _default is None:
            _default = Library()
        return _default


@overload
def wide_band_pass(data: "pandas.DataFrame", period: Periods, *, warm_up: WarmUp = ..., axis: Axis = ...,
                   workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
                   out: Out = ...) -> "pandas.DataFrame": ...
@overload
def wide_band_pass(data: "pandas.Series", period: int, *, warm_up: WarmUp = ..., axis: Axis = ...,
                   workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
                   out: Out = ...) -> "pandas.Series": ...
@overload
def wide_band_pass(data: "pandas.Series", period: Sequence[int], *, warm_up: WarmUp = ..., axis: Axis = ...,
                   workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
                   out: Out = ...) -> "pandas.DataFrame": ...
@overload
def wide_band_pass(data: ArrayLike, period: Periods, *, warm_up: WarmUp = ..., axis: Axis = ...,
                   workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
                   out: Out = ...) -> NDArray[np.floating[Any]]: ...


def wide_band_pass(data: Any, period: Periods, *, warm_up: WarmUp = "nan", axis: Axis = None,
                   workers: int = 1, dtype: Optional[DTypeLike] = None, by: Any = None,
                   out: Out = None) -> Any:
    """Band-pass of relative bandwidth 0.25 centred on cycles of `period`
    bars (2 or more).

    data: Series -> Series (same index and name); DataFrame -> DataFrame,
        each column one series; numpy array or sequence -> ndarray of the
        same shape, filtered along `axis` (default the last, as in
        scipy.signal.lfilter; a Series or DataFrame is filtered down its
        index, or with axis=1 a DataFrame's rows, each one series).
        A 2-D or larger array whose series are all too short for one value
        past the warm-up, while another axis is longer, warns (UserWarning):
        most likely a bars x symbols array filtered without axis=0. So do a
        DataFrame whose columns are dates and an index of dates that is not
        increasing, unless axis= is given.
    period: an integer, or a sequence of them for a sweep: the result then
        has one more leading axis, in the order given (an ndarray of shape
        (len(period),) + data's shape), or one more outer column level
        named "period" (a DataFrame; a Series gives a DataFrame with one
        column per period).
    warm_up: "nan" (default) makes the first 5 values from the first valid
        input NaN; "zero" keeps the library's 0.0 there.
    workers: threads for the series of a DataFrame or an array (the columns,
        the lanes along `axis`), each on a contiguous range of them; the
        values are the same for every count.
    dtype: float64 (default) or float32; either holds the library's values
        exactly. float32 and float64 data go to the library as they are, in
        any memory order, with no copy.
    out: a numpy array of float64 or float32 to write the result into, of
        the result's shape (for a DataFrame, rows x result columns), in any
        memory order; the array is returned (a Series or DataFrame over it
        for pandas data), and its dtype is the result's unless dtype says
        the same. It may be the input itself or share its memory: the values
        are always those of a new array. Or a DataFrame (or Series) whose
        columns are all float64 or all float32, of the result's shape and
        the data's index: the values are written into its columns in place
        and it is returned (pandas 3's .to_numpy() is read-only: pass the
        frame itself).
    by: group keys, one per bar (a numpy array, a pandas Series with the
        data's index, Index or Categorical, a polars Series, an Arrow array,
        a list; or several key columns, as a DataFrame or a list of arrays):
        each group is filtered as its own series, its bars in the order they
        come, and the result keeps the input's order and index; missing
        values and warm-up are counted per group, and a bar whose key is
        missing gives NaN. One call of the library's grouped runs for all
        groups, as ``groupby(by).transform`` would give series by series;
        categorical and small-integer keys are the fastest.
    """
    return library().wide_band_pass(data, period, warm_up=warm_up, axis=axis,
                                     workers=workers, dtype=dtype, by=by, out=out)


@overload
def voss(data: "pandas.DataFrame", period: Periods, predict: Periods, *, warm_up: WarmUp = ..., axis: Axis = ...,
         workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
         out: Out = ...) -> "pandas.DataFrame": ...
@overload
def voss(data: "pandas.Series", period: int, predict: int, *, warm_up: WarmUp = ..., axis: Axis = ...,
         workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
         out: Out = ...) -> "pandas.Series": ...
@overload
def voss(data: "pandas.Series", period: Sequence[int], predict: Periods, *, warm_up: WarmUp = ..., axis: Axis = ...,
         workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
         out: Out = ...) -> "pandas.DataFrame": ...
@overload
def voss(data: "pandas.Series", period: int, predict: Sequence[int], *, warm_up: WarmUp = ..., axis: Axis = ...,
         workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
         out: Out = ...) -> "pandas.DataFrame": ...
@overload
def voss(data: ArrayLike, period: Periods, predict: Periods, *, warm_up: WarmUp = ..., axis: Axis = ...,
         workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
         out: Out = ...) -> NDArray[np.floating[Any]]: ...


def voss(data: Any, period: Periods, predict: Periods, *, warm_up: WarmUp = "nan", axis: Axis = None,
         workers: int = 1, dtype: Optional[DTypeLike] = None, by: Any = None,
         out: Out = None) -> Any:
    """Voss predictor of order 3 * `predict` (0 or more) on the band-pass
    centred on `period` bars (2 or more); it leads the band-pass by about
    `predict` bars. The first 3 * predict + 5 values from the first valid
    input are warm-up. Arguments and results as for ``wide_band_pass``.

    Sweeps: `period`, `predict` or both may be sequences. Each sequence adds
    a leading axis (period's first when both are, the product of the two) or
    an outer column level ("period", then "predict"); a Series gives a
    DataFrame whose columns are the parameter values.
    """
    return library().voss(data, period, predict, warm_up=warm_up, axis=axis,
                          workers=workers, dtype=dtype, by=by, out=out)
