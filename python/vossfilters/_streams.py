"""Bar-by-bar streams: the filters fed one value (or one block) at a time,
giving exactly the values the batch functions give for the whole series,
through the vossfilters_stream library."""
from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, Optional, Tuple

import numpy as np
from numpy.typing import DTypeLike, NDArray

from . import _arguments, _interop
from ._binary import check_library_file

STREAM_LIBRARY_ENV = "VOSSFILTERS_STREAM_LIBRARY"

_OK = 0
_NAN = float("nan")
_FLOAT32 = np.dtype(np.float32)
_FLOAT64 = np.dtype(np.float64)


def stream_file_names(library_path: str) -> Tuple[str, ...]:
    """The stream library's file names beside the main library `library_path`:
    vossfilters.dll gives vossfilters_stream.dll, libvossfilters.so(.1) gives
    libvossfilters_stream.so(.1)."""
    name = os.path.basename(library_path)
    if name.startswith("libvossfilters.") or name.startswith("vossfilters."):
        stem, _, rest = name.partition(".")
        return (stem + "_stream." + rest,)
    return ("vossfilters_stream.dll", "libvossfilters_stream.so", "libvossfilters_stream.so.1",
            "libvossfilters_stream.dylib")


def find_stream_library(library_path: str) -> str:
    """The stream library a Library of `library_path` uses: the environment
    variable VOSSFILTERS_STREAM_LIBRARY, else the file beside the library."""
    path = os.environ.get(STREAM_LIBRARY_ENV)
    if path:
        return path
    folder = os.path.dirname(library_path)
    for name in stream_file_names(library_path):
        candidate = os.path.join(folder, name)
        if os.path.isfile(candidate):
            return candidate
    raise OSError(
        f"vossfilters stream library not found beside {library_path!r} (looked for "
        f"{', '.join(stream_file_names(library_path))}); set {STREAM_LIBRARY_ENV} to its path")


class StreamLibrary:
    """The C functions of the stream library, loaded once per Library."""

    def __init__(self, path: str) -> None:
        self.path = path
        check_library_file(path)  # another bitness or processor, or no library: said so first
        try:
            handle = ctypes.CDLL(path)
        except OSError as error:
            raise OSError(f"cannot load the vossfilters stream library {path!r}: {error}") from error
        self._handle = handle
        p, i32, f32, size = ctypes.c_void_p, ctypes.c_int32, ctypes.c_float, ctypes.c_size_t

        bind = self.bind
        self.create_band_pass = bind("VossFiltersWideBandPassStreamCreate", i32, p)
        self.create_voss = bind("VossFiltersVossStreamCreate", i32, i32, p)
        self.destroy = bind("VossFiltersStreamDestroy", p)
        self.update = bind("VossFiltersStreamUpdate", p, f32, p)
        self.update_many = bind("VossFiltersStreamUpdateMany", p, p, i32, p)
        self.peek = bind("VossFiltersStreamPeek", p, f32, p)
        self.reset = bind("VossFiltersStreamReset", p)
        self.clone = bind("VossFiltersStreamClone", p, p)
        self.count = bind("VossFiltersStreamCount", p, p)
        self.parameters = bind("VossFiltersStreamParameters", p, p, p, p)
        self.ready = bind("VossFiltersStreamReady", p, p)
        self.saved_size = bind("VossFiltersStreamSavedSize", p, p)
        self.save = bind("VossFiltersStreamSave", p, p, size, p)
        self.restore = bind("VossFiltersStreamRestore", p, size, p)
        self.status_text = handle.VossFiltersStreamStatusText
        self.status_text.argtypes = [i32]
        self.status_text.restype = ctypes.c_char_p

    def bind(self, name: str, *argtypes: Any) -> Any:
        """The C function `name`, taking `argtypes` and returning a status."""
        function = getattr(self._handle, name)
        function.argtypes = list(argtypes)
        function.restype = ctypes.c_int32
        return function

    def check(self, status: int, what: str) -> None:
        if status != _OK:
            text = self.status_text(status).decode("ascii", "replace")
            error = MemoryError if status == 4 else ValueError
            raise error(f"{what}: {text}")


class _Stream:
    """What both streams share; see WideBandPassStream and VossStream.

    ``update`` is an attribute of each stream, a function that changes once
    the warm-up is over to the shortest path there is to the C update."""

    __slots__ = ("_library", "_owner", "_handle", "_warm_nan", "_lookback", "_live", "_skipped", "_started",
                 "_result", "_result_address", "_arguments", "update", "__weakref__")

    def _open(self, library: Any, arguments: Tuple[int, ...], lookback: int, warm_up: str) -> None:
        if warm_up not in ("nan", "zero"):
            raise ValueError(f"{type(self).__name__}: warm_up must be 'nan' or 'zero', got {warm_up!r}")
        self._handle: Optional[int] = None
        # A Library, or the StreamLibrary of one.
        self._library = library.streams() if hasattr(library, "streams") else library
        self._arguments = arguments
        self._lookback = lookback
        self._warm_nan = warm_up == "nan"
        self._result = ctypes.c_float()
        self._result_address = ctypes.addressof(self._result)
        self._owner: Optional[_Owner] = None
        self._handle = None
        self._set_state(False, 0, False)

    def _set_state(self, started: bool, skipped: int, live: bool) -> None:
        self._started = started
        self._skipped = skipped  # leading missing values, given but not fed
        self._live = live
        self.update = self._live_update() if live else self._warming_update()

    def _create(self) -> None:
        handle = ctypes.c_void_p()
        if len(self._arguments) == 1:
            status = self._library.create_band_pass(self._arguments[0], ctypes.byref(handle))
        else:
            status = self._library.create_voss(*self._arguments, ctypes.byref(handle))
        self._library.check(status, f"{type(self).__name__}{self._arguments}")
        self._adopt(handle.value)

    _owner: Optional["_Owner"]
    _handle: Optional[int]

    def _adopt(self, handle: Optional[int]) -> None:
        """Takes a C stream the library made; it is released with the last
        holder of its owner (this stream, or an update function of it)."""
        self._owner = _Owner(self._library, handle)
        self._handle = handle
        self.update = self._live_update() if self._live else self._warming_update()

    def _fed(self) -> int:
        """The values fed to the C stream."""
        count = ctypes.c_int64()
        self._library.check(self._library.count(self._handle, ctypes.byref(count)), "count")
        return count.value

    # Feeding. update(value) feeds one value and returns the value the batch
    # function gives at this position of the whole series (NaN during the
    # warm-up with warm_up="nan", and before the first valid value). Each
    # update function holds its stream, so a loop that keeps only
    # `stream.update` keeps the stream; a dropped stream goes with Python's
    # next collection of cycles.

    def _live_update(self) -> Callable[[Any], float]:
        c_update, handle, address, result = self._library.update, self._handle, self._result_address, self._result
        stream = self

        def update(value: Any) -> float:
            try:
                c_update(handle, value, address)
            except ctypes.ArgumentError:
                return stream._update_slow(value)
            return result.value
        update.__doc__ = _UPDATE_DOC
        return update

    def _warming_update(self) -> Callable[[Any], float]:
        stream = self

        def update(value: Any) -> float:
            return stream._update_slow(value)
        update.__doc__ = _UPDATE_DOC
        return update

    def _update_slow(self, value: Any) -> float:
        x = _arguments.real_value(value)
        if not self._started:
            if x != x:  # missing before the first valid value: not fed
                self._skipped += 1
                return _NAN
            self._started = True
        self._library.check(self._library.update(self._handle, x, self._result_address), "update")
        if self._live:
            return self._result.value
        if self._fed() > self._lookback:
            self._set_state(True, self._skipped, True)
            return self._result.value
        return _NAN if self._warm_nan else self._result.value

    def peek(self, value: float) -> float:
        """What ``update(value)`` would return, leaving the stream as it is:
        for a bar that is still forming."""
        x = _arguments.real_value(value)
        if not self._started and x != x:
            return _NAN
        self._library.check(self._library.peek(self._handle, x, self._result_address), "peek")
        if not self._live and self._warm_nan and self._fed() + 1 <= self._lookback:
            return _NAN
        return self._result.value

    def update_many(self, values: Any, *, dtype: DTypeLike = np.float64) -> NDArray[np.floating[Any]]:
        """Feeds a block of values; returns their outputs as an array (float64
        by default, or float32), exactly what the batch function gives at
        these positions of the whole series."""
        result_dtype = np.dtype(dtype)
        if result_dtype != _FLOAT64 and result_dtype != _FLOAT32:
            raise ValueError(f"dtype must be float64 or float32, got {result_dtype}")
        if _interop.is_foreign(values):  # a polars Series, an Arrow array: nulls as NaN
            values = _interop.values(values)
        array = _arguments.real_values(values, "values", none_is_missing=True)
        if array.ndim != 1:
            raise ValueError(f"values must be one-dimensional, got shape {array.shape}")
        _arguments.check_length(array.shape[0], "values")
        data = np.ascontiguousarray(array, dtype=_FLOAT32)
        count = data.shape[0]
        output = np.empty(count, _FLOAT32)
        start = 0
        if not self._started and count:
            valid = np.flatnonzero(data == data)
            start = int(valid[0]) if valid.size else count
            output[:start] = _NAN
            self._skipped += start
            self._started = start < count
        fed = count - start
        if fed:
            before = 0 if self._live else self._fed()
            address = data.ctypes.data + 4 * start
            self._library.check(
                self._library.update_many(self._handle, address, fed, output.ctypes.data + 4 * start), "update_many")
            if not self._live:
                if self._warm_nan and before < self._lookback:
                    output[start:start + min(fed, self._lookback - before)] = _NAN
                if before + fed > self._lookback:
                    self._set_state(True, self._skipped, True)
        return output if result_dtype == _FLOAT32 else output.astype(_FLOAT64)

    # State.

    def reset(self) -> None:
        """Back to a stream just opened with the same arguments."""
        self._library.check(self._library.reset(self._handle), "reset")
        self._set_state(False, 0, False)

    def copy(self) -> "_Stream":
        """A new stream that goes on exactly as this one."""
        handle = ctypes.c_void_p()
        self._library.check(self._library.clone(self._handle, ctypes.byref(handle)), "copy")
        other = object.__new__(type(self))
        other._open(self._library, self._arguments, self._lookback, "nan" if self._warm_nan else "zero")
        other._set_state(self._started, self._skipped, self._live)
        other._adopt(handle.value)
        return other

    @property
    def count(self) -> int:
        """The values given so far, leading missing values included."""
        return self._skipped + self._fed()

    @property
    def ready(self) -> bool:
        """True once the values returned are filter values: more than
        ``lookback`` values fed from the first valid one."""
        return self._live

    @property
    def lookback(self) -> int:
        """The warm-up length counted from the first valid value."""
        return self._lookback

    # Saving: the library's bytes (the same on every build), and pickling
    # through them.

    def save(self) -> bytes:
        """The stream's state as the library's saved bytes (little-endian, the
        same on every build); the Python policy state is not in them."""
        size = ctypes.c_size_t()
        self._library.check(self._library.saved_size(self._handle, ctypes.byref(size)), "save")
        buffer = ctypes.create_string_buffer(size.value)
        written = ctypes.c_size_t()
        self._library.check(self._library.save(self._handle, buffer, size, ctypes.byref(written)), "save")
        return buffer.raw[:written.value]

    def __reduce__(self) -> Tuple[Callable[..., "_Stream"], Tuple[Any, ...]]:
        warm_up = "nan" if self._warm_nan else "zero"
        return (_restored, (type(self), self._arguments, warm_up, self._started, self._skipped, self.save()))

    def __repr__(self) -> str:
        arguments = ", ".join(str(a) for a in self._arguments)
        return f"vossfilters.{type(self).__name__}({arguments}, count={self.count}, ready={self.ready})"


class _Owner:
    """Holds a C stream and releases it when the last holder lets go."""

    __slots__ = ("library", "handle")

    def __init__(self, library: StreamLibrary, handle: Optional[int]) -> None:
        self.library, self.handle = library, handle

    def __del__(self) -> None:
        if self.handle:
            self.library.destroy(self.handle)
            self.handle = 0


_UPDATE_DOC = """Feeds one value; returns the value the batch function gives at this
position of the whole series (NaN during the warm-up with warm_up="nan", and
before the first valid value)."""


def _restored(cls: type, arguments: Tuple[int, ...], warm_up: str, started: bool, skipped: int,
              saved: bytes) -> _Stream:
    from . import library  # the default Library of the process that unpickles
    stream = restore(saved, warm_up=warm_up, library=library())
    if type(stream) is not cls or stream._arguments != tuple(arguments):
        raise ValueError("the pickled stream's saved bytes hold another stream")
    stream._set_state(started, skipped, stream._live)
    return stream


class WideBandPassStream(_Stream):
    """``wide_band_pass`` bar by bar: ``update(value)`` gives the value that
    ``wide_band_pass(series, period)`` has at this position of the series fed
    so far, bit for bit, NaN and warm-up policies included."""

    __slots__ = ()

    def __init__(self, period: int, *, warm_up: str = "nan", library: Optional[Any] = None) -> None:
        period = _arguments.check_period(period, type(self).__name__)
        if library is None:
            from . import library as default_library
            library = default_library()
        self._open(library, (period,), _arguments.BAND_PASS_WARM_UP, warm_up)
        self._create()


class VossStream(_Stream):
    """``voss`` bar by bar: ``update(value)`` gives the value that
    ``voss(series, period, predict)`` has at this position of the series fed
    so far, bit for bit, NaN and warm-up policies included."""

    __slots__ = ()

    def __init__(self, period: int, predict: int, *, warm_up: str = "nan", library: Optional[Any] = None) -> None:
        period = _arguments.check_period(period, type(self).__name__)
        predict = _arguments.check_predict(predict, type(self).__name__)
        if library is None:
            from . import library as default_library
            library = default_library()
        self._open(library, (period, predict), 3 * predict + _arguments.BAND_PASS_WARM_UP, warm_up)
        self._create()


def restore(saved: bytes, *, warm_up: str = "nan", library: Optional[Any] = None) -> _Stream:
    """A stream from the library's saved bytes (``stream.save()``, or a C or
    JavaScript host's), as a WideBandPassStream or VossStream; it goes on
    exactly as the saved one. Bytes that are short, altered, of another
    format version or no saved stream at all raise ValueError."""
    if not isinstance(saved, (bytes, bytearray, memoryview)):
        raise TypeError(f"saved must be bytes, got {type(saved).__name__}")
    saved = bytes(saved)
    if library is None:
        from . import library as default_library
        library = default_library()
    streams = library.streams()
    handle = ctypes.c_void_p()
    streams.check(streams.restore(saved, len(saved), ctypes.byref(handle)), "restore")
    kind, period, predict = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
    streams.check(streams.parameters(handle, ctypes.byref(kind), ctypes.byref(period), ctypes.byref(predict)),
                  "restore")
    count = ctypes.c_int64()
    streams.check(streams.count(handle, ctypes.byref(count)), "restore")
    cls = WideBandPassStream if kind.value == 1 else VossStream
    stream = object.__new__(cls)
    arguments = (period.value,) if kind.value == 1 else (period.value, predict.value)
    lookback = _arguments.BAND_PASS_WARM_UP if kind.value == 1 else 3 * max(predict.value, 0) + 5
    stream._open(streams, arguments, lookback, warm_up)
    stream._set_state(count.value > 0, 0, count.value > lookback)
    stream._adopt(handle.value)
    return stream
