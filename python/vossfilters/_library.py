"""Finding and loading the shared library, and its two entry points as ctypes
calls."""
from __future__ import annotations

import ctypes
import importlib.resources
import os
import sys
import threading
from typing import TYPE_CHECKING, Any, Callable, List, Literal, Optional, Tuple, Union, overload

import numpy as np
from numpy.typing import ArrayLike, DTypeLike, NDArray

from . import _filters, _interop, _streams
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


def search_path() -> List[str]:
    """Where the library is looked for after VOSSFILTERS_LIBRARY, in order."""
    places = [os.path.join(_PACKAGE_DIR, name) for name in FILE_NAMES]
    parent = os.path.dirname(_PACKAGE_DIR)
    places += [os.path.join(parent, name) for name in FILE_NAMES]
    # Used from a source checkout: the library built by the default preset.
    root = os.path.dirname(parent)
    if os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        places += [os.path.join(root, "build", "default", "bin", name) for name in FILE_NAMES]
    return places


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
    raise OSError(
        f"vossfilters library not found: set {LIBRARY_ENV} to its path, "
        f"install the package (pip install .), or call vossfilters.load(path); "
        f"looked in {', '.join(search_path())}")


# Pointers travel as plain addresses (ndarray.ctypes.data): converting an int
# is the cheapest argument ctypes has.
_WIDE_BAND_PASS_ARGS: List[Any] = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]
_VOSS_ARGS: List[Any] = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]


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

    # The package's filters; the module-level functions of the same names
    # call these on the default Library.

    @overload
    def wide_band_pass(self, data: "pandas.DataFrame", period: int, *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: DTypeLike = ...) -> "pandas.DataFrame": ...
    @overload
    def wide_band_pass(self, data: "pandas.Series", period: int, *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: DTypeLike = ...) -> "pandas.Series": ...
    @overload
    def wide_band_pass(self, data: ArrayLike, period: int, *, warm_up: WarmUp = ...,
                       axis: Axis = ..., workers: int = ..., dtype: DTypeLike = ...) -> NDArray[np.floating[Any]]: ...

    def wide_band_pass(self, data: Any, period: int, *, warm_up: WarmUp = "nan", axis: Axis = None,
                       workers: int = 1, dtype: DTypeLike = np.float64) -> Any:
        """See ``vossfilters.wide_band_pass``."""
        if _interop.is_foreign(data):  # polars, Arrow: through numpy and back
            return _interop.convert(data, lambda values: self.wide_band_pass(
                values, period, warm_up=warm_up, axis=0, workers=workers, dtype=dtype))
        period = _filters.check_period(period)
        return _filters.run(self._band_pass_call(period), _filters.BAND_PASS_WARM_UP,
                            data, warm_up, axis, workers, dtype)

    @overload
    def voss(self, data: "pandas.DataFrame", period: int, predict: int, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: DTypeLike = ...) -> "pandas.DataFrame": ...
    @overload
    def voss(self, data: "pandas.Series", period: int, predict: int, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: DTypeLike = ...) -> "pandas.Series": ...
    @overload
    def voss(self, data: ArrayLike, period: int, predict: int, *, warm_up: WarmUp = ...,
             axis: Axis = ..., workers: int = ..., dtype: DTypeLike = ...) -> NDArray[np.floating[Any]]: ...

    def voss(self, data: Any, period: int, predict: int, *, warm_up: WarmUp = "nan", axis: Axis = None,
             workers: int = 1, dtype: DTypeLike = np.float64) -> Any:
        """See ``vossfilters.voss``."""
        if _interop.is_foreign(data):  # polars, Arrow: through numpy and back
            return _interop.convert(data, lambda values: self.voss(
                values, period, predict, warm_up=warm_up, axis=0, workers=workers, dtype=dtype))
        lookback = _filters.voss_lookback(period, predict)
        period, predict = int(period), int(predict)
        return _filters.run(self._voss_call(period, predict), lookback, data, warm_up, axis, workers, dtype)
