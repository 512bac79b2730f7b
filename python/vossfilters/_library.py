"""Finding and loading the shared library, and its two entry points as ctypes
calls."""
from __future__ import annotations

import ctypes
import importlib.resources
import os
import sys
import threading
from typing import TYPE_CHECKING, Any, Callable, Dict, List, Literal, Optional, Sequence, Tuple, Union, overload

import numpy as np
from numpy.typing import ArrayLike, DTypeLike, NDArray

from . import _arguments, _calls, _filters, _interop, _streams
from ._binary import check_library_file
from ._checks import int32, real_series

LIBRARY_ENV = "VOSSFILTERS_LIBRARY"

if sys.platform == "win32":
    FILE_NAMES: Tuple[str, ...] = ("vossfilters.dll",)
elif sys.platform == "darwin":
    FILE_NAMES = ("libvossfilters.dylib",)
else:
    FILE_NAMES = ("libvossfilters.so", "libvossfilters.so.1")

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

if TYPE_CHECKING:
    import pandas

WarmUp = Literal["nan", "zero"]

PathLike = Union[str, "os.PathLike[str]"]
Axis = Union[int, str, None]
# out=: a numpy array, or a pandas DataFrame or Series of float64 or float32 columns.
Out = Union[NDArray[Any], "pandas.DataFrame", "pandas.Series", None]


def _packaged_files() -> List[str]:
    """The library as a file of the installed package (a wheel or `cmake
    --install` puts it there)."""
    found: List[str] = []
    try:
        folder = importlib.resources.files(__package__)
    except (ModuleNotFoundError, TypeError):  # not imported as a package
        return found
    for name in FILE_NAMES:
        resource = folder / name
        # ctypes needs a real file; a package inside a zip archive has none.
        if isinstance(resource, os.PathLike) and resource.is_file():
            found.append(os.fspath(resource))
    return found


def _search_folders() -> List[str]:
    folders = [_PACKAGE_DIR, os.path.dirname(_PACKAGE_DIR)]
    # Used from a source checkout: the library built by the default preset.
    root = os.path.dirname(folders[1])
    if os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        folders.append(os.path.join(root, "build", "default", "bin"))
    return folders


def search_path() -> List[str]:
    """Where the library is looked for after VOSSFILTERS_LIBRARY, in order."""
    return [os.path.join(folder, name) for folder in _search_folders() for name in FILE_NAMES]


# The library's names on the other platforms: one of them where this
# platform's file should be is most likely a wheel or a copy made for another
# platform, which the header check names.
_OTHER_FILE_NAMES = tuple(name for name in ("vossfilters.dll", "libvossfilters.so", "libvossfilters.so.1",
                                            "libvossfilters.dylib") if name not in FILE_NAMES)


def find_library() -> str:
    """The path of the library a plain ``Library()`` loads."""
    path = os.environ.get(LIBRARY_ENV)
    if path:
        return path
    packaged = _packaged_files()
    if packaged:
        return packaged[0]
    for candidate in search_path():
        if os.path.isfile(candidate):
            return candidate
    for folder in _search_folders():
        for name in _OTHER_FILE_NAMES:
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                check_library_file(candidate)  # raises LibraryFileError, saying what the file is for
    raise OSError(
        f"vossfilters library not found: set {LIBRARY_ENV} to its path, "
        f"install the package (pip install .), or call vossfilters.load(path); "
        f"looked in {', '.join(search_path())}")


# Pointers travel as plain addresses (ndarray.ctypes.data): converting an int
# is the cheapest argument ctypes has.
_WIDE_BAND_PASS_ARGS: List[Any] = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]
_VOSS_ARGS: List[Any] = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]


_KIND_BAND_PASS = 1  # VOSSFILTERS_STREAM_WIDE_BAND_PASS
_KIND_VOSS = 2  # VOSSFILTERS_STREAM_VOSS

# A period or predict: one value, or a sequence of values for a sweep.
Periods = Union[int, Sequence[int]]


class _Engine:
    """The stream library's many-series functions (VossFiltersRunCalls and
    VossFiltersRunStrided), bound once; each call releases the GIL."""

    def __init__(self, streams: "_streams.StreamLibrary") -> None:
        p, i32, stride = ctypes.c_void_p, ctypes.c_int32, ctypes.c_ssize_t
        self._check = streams.check
        self._run_calls = streams.bind("VossFiltersRunCalls", p, i32)
        self._run_strided = streams.bind("VossFiltersRunStrided", i32, i32, i32, i32, i32,
                                         p, stride, stride, p, stride, stride)
        # float64 in and out: a stream library from before it has floats only.
        try:
            self._run_typed = streams.bind("VossFiltersRunStridedTyped", i32, i32, i32, i32, i32, i32,
                                           p, stride, stride, p, stride, stride)
        except AttributeError:
            self.typed = False
        # Grouped runs of a long table: a stream library from before them groups in Python.
        try:
            self._run_grouped = streams.bind("VossFiltersRunGrouped", p, i32, p, p, i32)
        except AttributeError:
            self.grouped = False

    strided = True
    typed = True
    grouped = True

    def run_grouped(self, table: int, kind: int, periods: int, predicts: int, settings: int) -> None:
        self._check(self._run_grouped(table, kind, periods, predicts, settings), "filtering the groups")

    def run_calls(self, calls: NDArray[Any]) -> None:
        for first in range(0, calls.size, 1 << 30):  # a count of calls is an int32
            part = calls[first:first + (1 << 30)]
            self._check(self._run_calls(part.ctypes.data, part.size), "filtering many series")

    def run_strided(self, kind: int, period: int, predict: int, count: int, series: int, source: int,
                    source_time: int, source_series: int, target: int, target_time: int,
                    target_series: int) -> None:
        self._check(self._run_strided(kind, period, predict, count, series, source, source_time, source_series,
                                      target, target_time, target_series), "filtering many series")

    def run_strided_typed(self, values: int, kind: int, period: int, predict: int, count: int, series: int,
                          source: int, source_time: int, source_series: int, target: int, target_time: int,
                          target_series: int) -> None:
        if values == 0:  # floats: the plain call, which every stream library has
            status = self._run_strided(kind, period, predict, count, series, source, source_time, source_series,
                                       target, target_time, target_series)
        else:
            status = self._run_typed(values, kind, period, predict, count, series, source, source_time,
                                     source_series, target, target_time, target_series)
        self._check(status, "filtering many series")


class _OneByOne:
    """The same calls through the batch functions, one after another: for a
    library found without its stream library beside it."""

    def __init__(self, band_pass: Any, voss: Any) -> None:
        self._band_pass, self._voss = band_pass, voss

    def run_calls(self, calls: NDArray[Any]) -> None:
        for call in calls[calls["count"] > 0].tolist():
            source, target, kind, period, predict, count = call[:6]
            if kind == _KIND_BAND_PASS:
                self._band_pass(source, period, count, target)
            else:
                self._voss(source, period, predict, count, target)

    strided = False
    typed = False
    grouped = False

    def run_grouped(self, table: int, kind: int, periods: int, predicts: int, settings: int) -> None:
        raise NotImplementedError("the groups are sorted in Python for the batch functions")

    def run_strided_typed(self, values: int, kind: int, period: int, predict: int, count: int, series: int,
                          source: int, source_time: int, source_series: int, target: int, target_time: int,
                          target_series: int) -> None:
        raise NotImplementedError("float64 series are converted for the batch functions")

    def run_strided(self, kind: int, period: int, predict: int, count: int, series: int, source: int,
                    source_time: int, source_series: int, target: int, target_time: int,
                    target_series: int) -> None:
        raise NotImplementedError("rows are made contiguous for the batch functions")


def _no_out(out: Any) -> None:
    if out is not None:
        raise TypeError("out= takes a numpy array for numpy and pandas data; a polars or Arrow result is "
                        "a new object of its own kind")


class Library:
    """One loaded copy of the library.

    ``Library()`` finds the file as described in the package documentation,
    ``Library(path)`` loads that file. A Library pickles as its path: the copy
    made in another process (a Dask or multiprocessing worker) loads the same
    file again there.

    The filter methods are those of the package (``wide_band_pass``,
    ``voss``); ``raw_wide_band_pass`` and ``raw_voss`` are the C entry points
    as they are, for any int32 arguments.
    """

    path: str

    def __init__(self, path: Optional[PathLike] = None) -> None:
        self.path = os.path.abspath(os.fspath(path)) if path is not None else os.path.abspath(find_library())
        # A file for another processor or bitness, or no library at all, is
        # named as such here; the loader would only say that it failed.
        check_library_file(self.path)
        try:
            handle = ctypes.CDLL(self.path)  # cdecl, also on 32-bit Windows; releases the GIL
        except OSError as error:
            raise OSError(f"cannot load the vossfilters library {self.path!r}: {error}") from error
        self._handle = handle
        self._wide_band_pass_c = handle.WideBandPassFilter
        self._wide_band_pass_c.argtypes = _WIDE_BAND_PASS_ARGS
        self._wide_band_pass_c.restype = None
        self._voss_c = handle.Voss
        self._voss_c.argtypes = _VOSS_ARGS
        self._voss_c.restype = None
        self._streams: Optional[_streams.StreamLibrary] = None
        self._many: Optional[_calls.Engine] = None
        self._jobs: Dict[Tuple[int, int, Optional[int]], _calls.Job] = {}
        self._streams_lock = threading.Lock()

    def streams(self) -> "_streams.StreamLibrary":
        """The stream library beside this one (vossfilters_stream), loaded on
        first use; VOSSFILTERS_STREAM_LIBRARY names another file."""
        with self._streams_lock:
            if self._streams is None:
                self._streams = _streams.StreamLibrary(_streams.find_stream_library(self.path))
            return self._streams

    def __repr__(self) -> str:
        return f"vossfilters.Library({self.path!r})"

    def __reduce__(self) -> Tuple[Callable[..., "Library"], Tuple[str]]:
        return (Library, (self.path,))

    def _band_pass_call(self, period: int) -> Callable[[int, int, int], None]:
        """``call(input_address, count, output_address)`` for one period."""
        function = self._wide_band_pass_c

        def call(source: int, count: int, target: int) -> None:
            function(source, period, count, target)
        return call

    def _voss_call(self, period: int, predict: int) -> Callable[[int, int, int], None]:
        function = self._voss_c

        def call(source: int, count: int, target: int) -> None:
            function(source, period, predict, count, target)
        return call

    def raw_wide_band_pass(self, series: Any, period: int) -> NDArray[np.float32]:
        """``WideBandPassFilter`` as the C function is: a one-dimensional
        series in, float32 out, the first 5 values 0, any int32 period (0
        gives NaN, a negative one the result of its absolute value). NaN
        input is not treated apart."""
        period = int32(period, "period")
        data = real_series(series)
        output = np.empty(data.size, dtype=np.float32)
        self._wide_band_pass_c(data.ctypes.data, period, data.size, output.ctypes.data)
        return output

    def raw_voss(self, series: Any, period: int, predict: int) -> NDArray[np.float32]:
        """``Voss`` as the C function is: float32 out, the first
        3 * predict + 5 values 0, any int32 period and predict (predict 0
        gives 1.5 times the band-pass, -1 and below zeros)."""
        period = int32(period, "period")
        predict = int32(predict, "predict")
        data = real_series(series)
        output = np.empty(data.size, dtype=np.float32)
        self._voss_c(data.ctypes.data, period, predict, data.size, output.ctypes.data)
        return output

    def _engine(self) -> "_calls.Engine":
        """The engine for many series: the stream library's, else the batch
        functions one call at a time."""
        with self._streams_lock:
            if self._many is not None:
                return self._many
        try:
            _streams.find_stream_library(self.path)
        except OSError:  # no stream library beside this one: the same bits, call by call
            many: _calls.Engine = _OneByOne(self._wide_band_pass_c, self._voss_c)
        else:
            many = _Engine(self.streams())
        with self._streams_lock:
            self._many = many
        return many

    def _job(self, kind: int, periods: Any, predicts: Any) -> "_calls.Job":
        """The parameter sets of a call: the product of the period and
        predict values given, period outermost. Those of plain int arguments
        are kept for the next call with the same ones."""
        if periods.__class__ is int and (predicts is None or predicts.__class__ is int):
            key = (kind, periods, predicts)
            job = self._jobs.get(key)
            if job is None:
                if len(self._jobs) >= 256:
                    self._jobs.clear()
                job = self._jobs[key] = self._new_job(kind, periods, predicts)
            return job
        return self._new_job(kind, periods, predicts)

    def _new_job(self, kind: int, periods: Any, predicts: Any) -> "_calls.Job":
        period_values, period_sweep = _arguments.parameter_values(periods, _arguments.check_period, "period")
        if kind == _KIND_BAND_PASS:
            predict_values, predict_sweep = [0], False
        else:
            predict_values, predict_sweep = _arguments.parameter_values(predicts, _arguments.check_predict, "predict")
        params = [(period, predict) for period in period_values for predict in predict_values]
        if kind == _KIND_BAND_PASS:
            lookbacks = [_arguments.BAND_PASS_WARM_UP] * len(params)
            calls = [self._band_pass_call(period) for period, _ in params]
        else:
            lookbacks = [3 * predict + _arguments.BAND_PASS_WARM_UP for _, predict in params]
            calls = [self._voss_call(period, predict) for period, predict in params]
        names: Tuple[str, ...] = ()
        shape: Tuple[int, ...] = ()
        if period_sweep:
            names, shape = names + ("period",), shape + (len(period_values),)
        if predict_sweep:
            names, shape = names + ("predict",), shape + (len(predict_values),)
        labels = [tuple(value for value, swept in ((period, period_sweep), (predict, predict_sweep)) if swept)
                  for period, predict in params]
        return _calls.Job(kind, params, lookbacks, calls, self._engine, names, shape, labels)

    # The package's filters; the module-level functions of the same names
    # call these on the default Library.

    @overload
    def wide_band_pass(self, data: "pandas.DataFrame", period: Periods, *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ...,
                       by: Any = ..., out: Out = ...) -> "pandas.DataFrame": ...
    @overload
    def wide_band_pass(self, data: "pandas.Series", period: int, *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ...,
                       by: Any = ..., out: Out = ...) -> "pandas.Series": ...
    @overload
    def wide_band_pass(self, data: "pandas.Series", period: Sequence[int], *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ...,
                       by: Any = ..., out: Out = ...) -> "pandas.DataFrame": ...
    @overload
    def wide_band_pass(self, data: ArrayLike, period: Periods, *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ...,
                       by: Any = ..., out: Out = ...) -> NDArray[np.floating[Any]]: ...

    def wide_band_pass(self, data: Any, period: Periods, *, warm_up: WarmUp = "nan", axis: Axis = None,
                       workers: int = 1, dtype: Optional[DTypeLike] = None, by: Any = None,
                       out: Out = None) -> Any:
        """See ``vossfilters.wide_band_pass``."""
        if _interop.is_foreign(data):  # polars, Arrow: through numpy and back
            _no_out(out)
            _interop.check_scalar(period, "period")
            return _interop.convert(data, lambda values, keys: self.wide_band_pass(
                values, period, warm_up=warm_up, axis=0, workers=workers, dtype=dtype, by=keys), by)
        return _filters.run(self._job(_KIND_BAND_PASS, period, None), data, warm_up, axis, workers, dtype, by, out)

    @overload
    def voss(self, data: "pandas.DataFrame", period: Periods, predict: Periods, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
             out: Out = ...) -> "pandas.DataFrame": ...
    @overload
    def voss(self, data: "pandas.Series", period: int, predict: int, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
             out: Out = ...) -> "pandas.Series": ...
    @overload
    def voss(self, data: "pandas.Series", period: Sequence[int], predict: Periods, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
             out: Out = ...) -> "pandas.DataFrame": ...
    @overload
    def voss(self, data: "pandas.Series", period: int, predict: Sequence[int], *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ..., by: Any = ...,
             out: Out = ...) -> "pandas.DataFrame": ...
    @overload
    def voss(self, data: ArrayLike, period: Periods, predict: Periods, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: Optional[DTypeLike] = ...,
             by: Any = ..., out: Out = ...) -> NDArray[np.floating[Any]]: ...

    def voss(self, data: Any, period: Periods, predict: Periods, *, warm_up: WarmUp = "nan", axis: Axis = None,
             workers: int = 1, dtype: Optional[DTypeLike] = None, by: Any = None,
             out: Out = None) -> Any:
        """See ``vossfilters.voss``."""
        if _interop.is_foreign(data):  # polars, Arrow: through numpy and back
            _no_out(out)
            _interop.check_scalar(period, "period")
            _interop.check_scalar(predict, "predict")
            return _interop.convert(data, lambda values, keys: self.voss(
                values, period, predict, warm_up=warm_up, axis=0, workers=workers, dtype=dtype, by=keys), by)
        return _filters.run(self._job(_KIND_VOSS, period, predict), data, warm_up, axis, workers, dtype, by, out)
