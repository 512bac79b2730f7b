"""The filters on numpy arrays and pandas objects: float32 and float64
series read and written where they are (other dtypes converted to float32),
missing values before the first valid one, warm-up values, axes, columns,
out= arrays and threads; many series at once (the columns of a frame, the
lanes of an array, a sweep of parameters, the groups of a long table)
through the stream library's engine."""
from __future__ import annotations

import ctypes
import operator
import sys
import warnings
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Callable, List, Optional, Protocol, Sequence, Tuple, Union, cast

import numpy as np
from numpy.typing import NDArray

from ._checks import INT32_MAX, int32

try:
    from numpy.exceptions import AxisError
except ImportError:  # numpy before 1.25
    from numpy import AxisError  # type: ignore[attr-defined, no-redef, unused-ignore]

#: Values the band-pass holds at zero before its recursion starts.
BAND_PASS_WARM_UP = 5

Call = Callable[[int, int, int], None]
Axis = Union[int, str, None]

_FLOAT32 = np.dtype(np.float32)
_FLOAT64 = np.dtype(np.float64)
_NAN = np.float32("nan")
_NAN_VALUE = float("nan")
_ADDRESS_OF = ctypes.addressof
_CHARS_OF = ctypes.c_char.from_buffer


def _address(array: NDArray[Any]) -> int:
    """The address of a contiguous, non-empty array's first element. Through
    ctypes' buffer view where the array is writable: less than half the time
    of ndarray.ctypes.data, which matters on short series."""
    try:
        return _ADDRESS_OF(_CHARS_OF(array))  # type: ignore[arg-type]
    except TypeError:  # read-only
        return array.ctypes.data


_RAW_CALLS = "Library.raw_wide_band_pass and Library.raw_voss give the C functions' own results"


def _at_least(value: Any, name: str, minimum: int, meaning: str, stream: str) -> int:
    try:
        checked = int32(value, name)
    except (TypeError, ValueError) as error:
        if stream:
            raise type(error)(f"{stream}: {error}") from None
        raise
    if checked < minimum:
        if stream:  # a stream has no raw form: say which stream refused it
            raise ValueError(f"{stream}: {name} must be {minimum} or more ({meaning}), got {checked}")
        raise ValueError(
            f"{name} must be {minimum} or more ({meaning}), got {checked}; {_RAW_CALLS} for any {name}")
    return checked


def check_period(value: Any, stream: str = "") -> int:
    """`value` as a period of the filters; `stream` names the stream class
    that asks, for its messages."""
    return _at_least(value, "period", 2, "the cycle length, in bars, at the centre of the pass band", stream)


def check_predict(value: Any, stream: str = "") -> int:
    return _at_least(value, "predict", 0, "bars of lead; the predictor's order is 3 * predict", stream)


def wide_band_pass_lookback(period: int) -> int:
    """How many values the band-pass needs before its first valid output: the
    output at positions 0 to lookback - 1 (counted from the first value that
    is not NaN) is warm-up."""
    check_period(period)
    return BAND_PASS_WARM_UP


def voss_lookback(period: int, predict: int) -> int:
    """How many values the Voss predictor needs before its first valid
    output: 3 * predict + 5."""
    check_period(period)
    return 3 * check_predict(predict) + BAND_PASS_WARM_UP


def _options(warm_up: str, workers: Any, dtype: Any, out: Any = None) -> Tuple[bool, int, np.dtype[Any]]:
    if warm_up == "nan" and workers.__class__ is int and workers == 1 and out is None and \
            (dtype is None or dtype is np.float64):
        return False, 1, _FLOAT64  # the defaults, quickly
    if warm_up not in ("nan", "zero"):
        raise ValueError(f"warm_up must be 'nan' or 'zero', got {warm_up!r}")
    if isinstance(workers, (bool, np.bool_)):
        raise TypeError("workers must be an integer, not a bool")
    try:
        workers = operator.index(workers)
    except TypeError:
        raise TypeError(f"workers must be an integer, got {type(workers).__name__}") from None
    if workers < 1:
        raise ValueError(f"workers must be 1 or more, got {workers}")
    if out is not None:
        return warm_up == "zero", workers, _out_dtype(out, dtype)
    result = np.dtype(dtype)
    if result != _FLOAT64 and result != _FLOAT32:
        raise ValueError(f"dtype must be float64 or float32, got {result}")
    return warm_up == "zero", workers, result


def _out_dtype(out: Any, dtype: Any) -> np.dtype[Any]:
    """The dtype of the results written to `out`, which must be a writable
    numpy array of float32 or float64 (in either byte order); dtype, where
    given, must be the same."""
    if not isinstance(out, np.ndarray):
        raise TypeError(f"out must be a numpy array, got {type(out).__name__}")
    kind: np.dtype[Any] = out.dtype
    if kind.kind != "f" or kind.itemsize not in (4, 8):
        raise TypeError(f"out must be an array of float64 or float32, got dtype {kind}")
    if not out.flags.writeable:
        raise ValueError("out is read-only: pass a writable array")
    if dtype is not None and np.dtype(dtype) != kind.newbyteorder("="):
        raise ValueError(f"dtype {np.dtype(dtype)} and out of dtype {kind} disagree: give one of them")
    return kind


def _may_overlap_itself(array: NDArray[Any]) -> bool:
    """Whether two elements of `array` may be one place in memory: false for
    every array numpy makes (contiguous or not, any order, views and slices),
    true for broadcast views and strides that interleave."""
    if array.size <= 1:
        return False
    extents = sorted((abs(stride), size) for stride, size in zip(array.strides, array.shape) if size > 1)
    span = array.dtype.itemsize
    for stride, size in extents:
        if stride < span:
            return True
        span = stride * size
    return False


def _check_out(out: NDArray[Any], shape: Tuple[int, ...]) -> None:
    if out.shape != shape:
        raise ValueError(f"out must have the result's shape {shape}, got {out.shape}")
    if _may_overlap_itself(out):
        raise ValueError("out has elements that share memory (a broadcast or overlapping view); "
                         "pass an array with a place of its own for each result")


def _view_as(array: NDArray[Any], shape: Tuple[int, ...]) -> Optional[NDArray[Any]]:
    """array reshaped to `shape` as a view of its own memory, or None where
    that needs a copy."""
    view = array.reshape(shape)
    return view if view.size == 0 or np.may_share_memory(view, array) else None


def _not_real(what: str, dtype: Any) -> TypeError:
    hint = ""
    if getattr(dtype, "kind", None) == "O" or str(dtype) in ("object", "string", "str"):
        hint = " (convert it first, e.g. pandas.to_numeric(...) or .astype(float))"
    return TypeError(f"{what} must hold real numbers, got dtype {dtype}{hint}")


def _real_array(data: Any, what: str) -> NDArray[Any]:
    if data is None:
        raise TypeError(f"{what} must be an array or a sequence of real numbers, got None")
    if isinstance(data, (str, bytes)):
        raise TypeError(f"{what} must hold real numbers, got {type(data).__name__}")
    array = np.asarray(data)
    if array.dtype.kind not in "iuf":
        raise _not_real(what, array.dtype)
    return array


def real_value(value: Any) -> float:
    """One input value as a float; None (and pandas NA) as NaN."""
    if value is None:
        return _NAN_VALUE
    if isinstance(value, (bool, np.bool_, str, bytes)):
        raise TypeError(f"value must be a real number, got {type(value).__name__}")
    try:
        return float(value)
    except TypeError:
        if value.__class__.__name__ in ("NAType", "NaTType"):
            return _NAN_VALUE
        raise TypeError(f"value must be a real number, got {type(value).__name__}") from None


def real_values(data: Any, what: str, none_is_missing: bool = False) -> NDArray[Any]:
    """Input values as a numpy array of a real dtype, as the filter functions
    take them: numpy arrays and sequences of real numbers, pandas Series and
    arrays of any real dtype (nullable ones too, NA as NaN). With
    `none_is_missing`, a sequence may also hold None and pandas NA, as NaN."""
    pandas = sys.modules.get("pandas")
    if pandas is not None and not isinstance(data, np.ndarray):
        if isinstance(data, pandas.api.extensions.ExtensionArray):
            data = pandas.Series(data, copy=False)
        if isinstance(data, pandas.Series):
            return _series_values(pandas, data, what)
    if none_is_missing and data is not None and not isinstance(data, (np.ndarray, str, bytes)):
        array = np.asarray(data)
        if array.dtype.kind == "O":
            return np.array([real_value(value) for value in array.ravel().tolist()]).reshape(array.shape)
        return _real_array(array, what)
    return _real_array(data, what)


def _check_length(length: int, what: str) -> None:
    if length > INT32_MAX:
        raise ValueError(f"{what} has {length} values; at most {INT32_MAX} fit one call of the library")


def _series_values(pandas: Any, series: Any, what: str) -> NDArray[Any]:
    """A pandas Series as a one-dimensional numpy array of a real dtype, NA as
    NaN; a view of the Series' own data where it already is one."""
    dtype = series.dtype
    if isinstance(dtype, np.dtype) and dtype.kind in "iuf":  # the common case, quickly
        _check_length(len(series), what)
        plain: NDArray[Any] = series.to_numpy()
        return plain
    types = pandas.api.types
    if types.is_bool_dtype(dtype) or types.is_complex_dtype(dtype) or not types.is_numeric_dtype(dtype):
        raise _not_real(what, dtype)
    _check_length(len(series), what)
    values: NDArray[Any]
    if isinstance(dtype, np.dtype):
        values = series.to_numpy()
    else:  # nullable and other extension dtypes: NA becomes NaN
        values = series.to_numpy(dtype=np.float64, na_value=np.nan)
    if values.dtype.kind not in "iuf":
        raise _not_real(what, dtype)
    return cast("NDArray[Any]", values)


def _filter_one(call: Call, values: NDArray[Any], skip: int, output: Optional[NDArray[Any]] = None) -> NDArray[Any]:
    """One contiguous float32 series through `call`, NaN before its first
    valid value and over the `skip` values from there on; into `output`
    (contiguous float32, apart from values) where given."""
    count = values.shape[0]
    if output is None:
        output = np.empty(count, _FLOAT32)
    if count == 0:
        return output
    start = 0
    first = values[0]
    if first != first:  # leading NaN: start at the first valid value
        valid = np.flatnonzero(values == values)
        start = int(valid[0]) if valid.size else count
    if start < count:
        call(_address(values) + 4 * start, count - start, _address(output) + 4 * start)
    if start + skip:
        output[:start + skip] = _NAN
    return output


class CallStruct(ctypes.Structure):
    """One call of a batch, as the engine takes it (VossFiltersCall)."""
    _fields_ = [("input", ctypes.c_void_p), ("output", ctypes.c_void_p), ("kind", ctypes.c_int32),
                ("period", ctypes.c_int32), ("predict", ctypes.c_int32), ("count", ctypes.c_int32),
                ("status", ctypes.c_int32), ("values", ctypes.c_int32)]


_CALL_NAMES = [field[0] for field in CallStruct._fields_]
#: The same layout as a numpy dtype: a batch of calls is filled column by column.
CALL_DTYPE = np.dtype({
    "names": _CALL_NAMES,
    "formats": [np.uintp, np.uintp] + [np.int32] * 6,
    "offsets": [getattr(CallStruct, name).offset for name in _CALL_NAMES],
    "itemsize": ctypes.sizeof(CallStruct),
})


class Engine(Protocol):
    """Many calls at once: the stream library's engine, or the batch calls
    one by one where there is no stream library."""

    #: Whether run_strided is there; without it, rows are made contiguous.
    strided: bool
    #: Whether float64 inputs and outputs are taken (run_strided_typed, and
    #: the calls' `values` field); without it, they are converted.
    typed: bool

    def run_calls(self, calls: NDArray[Any]) -> None:
        """Runs a contiguous one-dimensional array of CALL_DTYPE."""

    def run_strided(self, kind: int, period: int, predict: int, count: int, series: int, source: int,
                    source_time: int, source_series: int, target: int, target_time: int,
                    target_series: int) -> None:
        """One parameter set over `series` series of `count` values at
        `source` (strides in floats), written to `target`."""

    def run_strided_typed(self, values: int, kind: int, period: int, predict: int, count: int, series: int,
                          source: int, source_time: int, source_series: int, target: int, target_time: int,
                          target_series: int) -> None:
        """run_strided with float64 input (values bit 1) and/or output (bit
        2); strides in elements of each one's type."""


class Job:
    """What a filter function asks of `run`: one kind of filter with one or
    more parameter sets (a sweep runs each of them, in order), the batch call
    of each for a single series, and the engine for many series."""

    __slots__ = ("kind", "params", "lookbacks", "calls", "engine", "sweep_names", "sweep_shape", "labels")

    def __init__(self, kind: int, params: Sequence[Tuple[int, int]], lookbacks: Sequence[int],
                 calls: Sequence[Call], engine: Callable[[], Engine], sweep_names: Tuple[str, ...],
                 sweep_shape: Tuple[int, ...], labels: Sequence[Tuple[int, ...]]) -> None:
        self.kind = kind
        self.params = list(params)
        self.lookbacks = list(lookbacks)
        self.calls = list(calls)
        self.engine = engine
        self.sweep_names = sweep_names  # () for scalar arguments, else "period" and/or "predict"
        self.sweep_shape = sweep_shape  # the result's leading axes
        self.labels = list(labels)  # each parameter set's values of sweep_names


def parameter_values(value: Any, check: Callable[[Any], int], name: str) -> Tuple[List[int], bool]:
    """A scalar or a one-dimensional sequence of parameter values, checked:
    (values, whether a sequence was given)."""
    if value.__class__ is int:
        return [check(value)], False
    if isinstance(value, (str, bytes)) or np.ndim(value) == 0:
        return [check(value)], False
    if np.ndim(value) != 1:
        raise TypeError(f"{name} must be an integer or a one-dimensional sequence of integers")
    values = [check(item) for item in value]
    if not values:
        raise ValueError(f"{name} sweep is empty: a sequence of {name} values needs at least one")
    return values, True


# Series of other dtypes (and every series where the engine is the batch
# calls one by one, or a stream library without float64 calls is given
# float64) are converted and filtered in blocks: float32 buffers of a few MB
# each, and at least _BLOCK_SERIES series to a block where there are that
# many (and workers to share them), so that the engine has series to run side
# by side and a transposing conversion reads long runs of each row. That
# conversion goes _TILE bars at a time, which keeps both sides in cache.
_BLOCK_VALUES = 1 << 21
_BLOCK_SERIES = 64
_TILE = 2048
# A copy of bars-outermost input keeps that order where the engine reads by
# strides, rather than being transposed to one row per series: with the
# lanes the plain copy wins on one thread too (190 against 223 ms for 512
# columns of 10^5 bars) and by far on many, which are bound by memory (40
# against 98 ms on 15 threads). Only the batch calls one by one need the
# transposed rows.


def _address_of(array: NDArray[Any]) -> int:
    data: int = array.__array_interface__["data"][0]
    return data


def _engine_strides(array: NDArray[Any]) -> Optional[Tuple[int, ...]]:
    """The strides of a float32 array in floats, or None where the engine
    cannot take it as it is."""
    if array.dtype != _FLOAT32 or not array.flags.aligned or any(s % 4 for s in array.strides):
        return None
    return tuple(s // 4 for s in array.strides)


def _layout(array: NDArray[Any]) -> Optional[Tuple[int, ...]]:
    """The strides in elements of a float32 or float64 array that the engine
    reads or writes where it is (native byte order, aligned), else None."""
    dtype = array.dtype
    if (dtype != _FLOAT32 and dtype != _FLOAT64) or not array.flags.aligned:
        return None
    size = dtype.itemsize
    if any(s % size for s in array.strides):
        return None
    return tuple(s // size for s in array.strides)


_INPUT_FLOAT64 = 1  # VOSSFILTERS_INPUT_FLOAT64
_OUTPUT_FLOAT64 = 2  # VOSSFILTERS_OUTPUT_FLOAT64
# Threads split the series into ranges of whole groups of _ALIGN series: a
# group of lanes, and for time-major arrays whole cache lines of each row,
# so that no two threads write one line.
_ALIGN = 8


def _ranges(series: int, parts: int) -> List[Tuple[int, int]]:
    """series split into up to `parts` contiguous ranges of about equal size."""
    parts = max(1, min(parts, series))
    step = _ALIGN if series >= _ALIGN * parts else 1
    units = -(-series // step)
    bounds = [min(series, step * (units * k // parts)) for k in range(parts + 1)]
    return [(first, end) for first, end in zip(bounds, bounds[1:]) if end > first]


def _takes_directly(engine: Engine, rows: NDArray[Any], target: NDArray[Any]) -> bool:
    """Whether the engine reads rows and writes target where they are."""
    if not engine.strided or _layout(rows) is None or _layout(target) is None:
        return False
    return engine.typed or (rows.dtype == _FLOAT32 and target.dtype == _FLOAT32)


def _direct_calls(job: Job, rows: NDArray[Any], target: NDArray[Any], starts: NDArray[Any], sets: slice,
                  values: int) -> NDArray[Any]:
    """The calls of rows (series, bars; bars contiguous) into target's
    parameter sets `sets` (parameter set, series, bars; bars contiguous),
    each series from its first valid value: one-dimensional, sets outermost."""
    params = job.params[sets]
    series = rows.shape[0]
    calls = np.zeros((len(params), series), CALL_DTYPE)
    into = starts.astype(np.int64)
    each = np.arange(series, dtype=np.int64)
    calls["input"] = (_address_of(rows) + np.int64(rows.strides[0]) * each +
                      np.int64(rows.strides[1]) * into).astype(np.uintp)
    first_set = sets.start or 0
    set_offsets = np.int64(target.strides[0]) * np.arange(first_set, first_set + len(params), dtype=np.int64)
    calls["output"] = (_address_of(target) + set_offsets[:, None] + np.int64(target.strides[1]) * each +
                       np.int64(target.strides[2]) * into).astype(np.uintp)
    calls["kind"] = job.kind
    calls["period"] = np.array([p for p, _ in params], np.int32)[:, None]
    calls["predict"] = np.array([q for _, q in params], np.int32)[:, None]
    calls["count"] = rows.shape[1] - starts
    calls["values"] = values
    return calls.reshape(-1)


def _filter_direct(job: Job, engine: Engine, rows: NDArray[Any], target: NDArray[Any], skips: Sequence[int],
                   workers: int) -> None:
    """rows (series, bars) of float32 or float64 into target (parameter set,
    series, bars) of either, read and written where they are, on up to
    `workers` threads that each take a contiguous range of series. target
    may be rows itself: the results are those of a separate output all the
    same (each thread reads a copy of its own series)."""
    series, count = rows.shape
    sets = len(job.params)
    aliased = sets == 1 and rows.dtype == target.dtype and rows.strides == target.strides[1:] and \
        _address_of(rows) == _address_of(target)
    if series >= workers or sets == 1:
        tasks = [(slice(0, sets), first, end) for first, end in _ranges(series, workers)]
    else:  # few series, many parameter sets: the sets shared out
        tasks = [(slice(first, end), 0, series) for first, end in _ranges(sets, workers)]
    if not aliased and np.may_share_memory(rows, target):
        rows = rows.copy(order="K")  # overlapping otherwise: all read from a copy
    if sets > 1 and series < _ALIGN and rows.strides[1] != rows.itemsize and target.strides[2] == target.itemsize:
        # A sweep of a few strided series (a frame's column): their rows
        # copied once, so that all the sets run side by side as calls.
        rows = np.ascontiguousarray(rows)
    starts = _first_valid(rows)
    late = np.flatnonzero(starts)
    values = (_INPUT_FLOAT64 if rows.dtype == _FLOAT64 else 0) | (_OUTPUT_FLOAT64 if target.dtype == _FLOAT64 else 0)
    source_strides, target_strides = _layout(rows), _layout(target)
    assert source_strides is not None and target_strides is not None
    by_calls = source_strides[1] == 1 and target_strides[2] == 1
    in_size, out_size = rows.dtype.itemsize, target.dtype.itemsize

    def run(mine: Sequence[Tuple[slice, int, int]]) -> None:
        for set_range, first, end in mine:
            part = rows[first:end]
            if aliased:  # in place: this thread's series read from a copy of their own
                part = part.copy(order="K")
            part_starts = starts[first:end]
            if by_calls:  # each series and set one call, from its first valid value
                engine.run_calls(_direct_calls(job, part, target[:, first:end], part_starts, set_range, values))
                continue
            # One strided call per set; series with leading NaN again from their first valid value.
            strides = _layout(part)
            assert strides is not None
            source = _address_of(part)
            mine_late = [(row, int(part_starts[row])) for row in np.flatnonzero(part_starts).tolist()]
            for index in range(set_range.start, set_range.stop):
                period, predict = job.params[index]
                out = _address_of(target[index, first:end])
                engine.run_strided_typed(values, job.kind, period, predict, count, end - first, source,
                                         strides[1], strides[0], out, target_strides[2], target_strides[1])
                for row, start in mine_late:
                    if start < count:
                        engine.run_strided_typed(
                            values, job.kind, period, predict, count - start, 1,
                            source + in_size * (strides[0] * row + strides[1] * start), strides[1], 0,
                            out + out_size * (target_strides[1] * row + target_strides[2] * start),
                            target_strides[2], 0)

    _in_threads(run, tasks, workers)
    for index, skip in enumerate(skips):
        if skip:
            target[index, :, :skip] = _NAN
        for row in late.tolist():
            target[index, row, :int(starts[row]) + skip] = _NAN


def _first_valid(values: NDArray[Any]) -> NDArray[np.intp]:
    """Per row of a float32 block: the index of the first value that is not
    NaN (the row's length if none is)."""
    count = values.shape[1]
    starts = np.zeros(values.shape[0], np.intp)
    late = np.flatnonzero(np.isnan(values[:, 0]))
    if late.size:
        valid = ~np.isnan(values[late])
        starts[late] = np.where(valid.any(axis=1), valid.argmax(axis=1), count)
    return starts


def _fill_calls(job: Job, source: NDArray[Any], target: NDArray[Any], first: NDArray[Any],
                end: NDArray[Any]) -> NDArray[Any]:
    """The batch of calls for float32 rows `source` (series, bars) into
    `target` (parameter set, series, bars), each row contiguous: piece k of
    series s runs from first[s, k] to end[s, k]. Shape (sets, series, pieces)."""
    sets = len(job.params)
    series, pieces = first.shape
    calls = np.zeros((sets, series, pieces), CALL_DTYPE)
    rows = np.arange(series, dtype=np.int64)[:, None]
    into = np.int64(4) * first
    calls["input"] = (_address_of(source) + source.strides[0] * rows + into).astype(np.uintp)
    offsets = (np.int64(target.strides[0]) * np.arange(sets, dtype=np.int64))[:, None, None]
    calls["output"] = (_address_of(target) + offsets + target.strides[1] * rows + into).astype(np.uintp)
    calls["kind"] = job.kind
    calls["period"] = np.array([p for p, _ in job.params], np.int32)[:, None, None]
    calls["predict"] = np.array([q for _, q in job.params], np.int32)[:, None, None]
    calls["count"] = end - first
    return calls


def _run_split(engine: Engine, calls: NDArray[Any], workers: int) -> None:
    """A batch of calls in up to `workers` parts, each on a thread of its own."""
    def run(parts: Sequence[NDArray[Any]]) -> None:
        for part in parts:
            engine.run_calls(part)

    _in_threads(run, [part for part in np.array_split(calls, max(1, min(workers, calls.size))) if part.size], workers)


def _filter_block(job: Job, engine: Engine, values: NDArray[Any], output: NDArray[Any], skips: Sequence[int],
                  workers: int = 1) -> None:
    """A block of float32 series (series, bars; any strides the engine takes)
    into output (parameter set, series, bars; rows contiguous), NaN policy
    included; the block's calls shared among `workers` threads."""
    series, count = values.shape
    starts = _first_valid(values)
    strides = _engine_strides(values)
    if strides is not None and strides[1] == 1:
        calls = _fill_calls(job, values, output, starts[:, None], np.full((series, 1), count))
        _run_split(engine, calls.reshape(-1), workers)
    else:  # the caller's float32 array in another memory order, read where it is
        assert strides is not None
        source = _address_of(values)
        late = np.flatnonzero(starts).tolist()
        for index, (period, predict) in enumerate(job.params):
            target = _address_of(output[index])
            out_series = output.strides[1] // 4
            engine.run_strided(job.kind, period, predict, count, series, source, strides[1], strides[0],
                               target, 1, out_series)
            for row in late:  # again from its first valid value
                start = int(starts[row])
                if start < count:
                    engine.run_strided(job.kind, period, predict, count - start, 1,
                                       source + 4 * (row * strides[0] + start * strides[1]), strides[1], 0,
                                       target + 4 * (row * out_series + start), 1, 0)
    for index, skip in enumerate(skips):
        if skip:
            output[index, :, :skip] = _NAN
        for row in np.flatnonzero(starts).tolist():
            output[index, row, :int(starts[row]) + skip] = _NAN


def _convert(target: NDArray[Any], rows: NDArray[Any], scratch: Optional[NDArray[Any]]) -> None:
    """rows (series, bars) of any real dtype into the float32 block target.
    With a float32 (_TILE, series) scratch buffer, bars-outermost rows are
    transposed into a target of contiguous rows; without one, the copy keeps
    the memory order that target has."""
    if scratch is not None:
        # Bars outermost (a DataFrame's usual values): a tile of bars at a
        # time, converted in its own memory order, then transposed in cache.
        for first in range(0, rows.shape[1], _TILE):
            tile = scratch[:min(_TILE, rows.shape[1] - first), :rows.shape[0]]
            tile[...] = rows[:, first:first + _TILE].T
            target[:, first:first + _TILE] = tile.T
    else:
        target[...] = rows


def _in_threads(run: Callable[[Sequence[Any]], None], parts: Sequence[Any], workers: int) -> None:
    """run(share) for `workers` round-robin shares of parts, on threads."""
    threads = min(workers, len(parts))
    if threads <= 1:
        run(parts)
        return
    with ThreadPoolExecutor(max_workers=threads, thread_name_prefix="vossfilters") as pool:
        for _ in pool.map(run, [parts[k::threads] for k in range(threads)]):
            pass


def filter_rows(job: Job, rows: NDArray[Any], skips: Sequence[int], workers: int,
                result_dtype: np.dtype[Any], target: Optional[NDArray[Any]] = None) -> NDArray[Any]:
    """Each row of a 2-D array of real values (any dtype and strides) as one
    series, for every parameter set of `job`, on up to `workers` threads.
    float32 and float64 rows go to the engine as they are, each thread on a
    range of them; other dtypes are converted in blocks of rows. Returns
    `target` (parameter set, row, bar), written, or without one a new array
    of result_dtype whose bars are outermost where those of rows are."""
    series, count = rows.shape
    sets = len(job.params)
    if target is not None:
        result = target
    elif series > 1 and abs(rows.strides[0]) < abs(rows.strides[1]):  # bars outermost: the result too
        result = np.empty((sets, count, series), result_dtype).transpose(0, 2, 1)
    else:
        result = np.empty((sets, series, count), result_dtype)
    if series == 0 or count == 0:
        return result
    engine = job.engine()
    if _takes_directly(engine, rows, result):
        _filter_direct(job, engine, rows, result, skips, workers)
        return result
    if target is not None and np.may_share_memory(rows, target):
        rows = rows.copy(order="K")  # the blocks read a copy of what the result overwrites
    block = max(_BLOCK_SERIES, _BLOCK_VALUES // (count * (sets + 1)))
    block = max(1, min(block, -(-series // workers)))  # every worker with blocks of its own
    blocks = [(first, min(first + block, series)) for first in range(0, series, block)]
    strides = _engine_strides(rows)
    as_is = strides is not None and rows.dtype.isnative and (strides[1] == 1 or engine.strided)
    bars_outermost = abs(rows.strides[0]) < abs(rows.strides[1])
    keep_order = engine.strided and bars_outermost
    transpose = not as_is and not keep_order and bars_outermost
    direct = result.dtype == _FLOAT32 and result.strides[2] == 4 and result.flags.aligned

    def run(mine: Sequence[Tuple[int, int]]) -> None:
        values = None if as_is else np.empty((count, block), _FLOAT32).T if keep_order else \
            np.empty((block, count), _FLOAT32)
        scratch = np.empty((_TILE, block), _FLOAT32) if transpose else None
        output = None if direct else np.empty((sets, block, count), _FLOAT32)
        for first, end in mine:
            size = end - first
            if values is None:
                part_in = rows[first:end]
            else:
                part_in = values[:size]
                _convert(part_in, rows[first:end], scratch)
            part_out = result[:, first:end] if output is None else output[:, :size]
            # A single block (one series swept, say) shares its calls instead.
            _filter_block(job, engine, part_in, part_out, skips, workers if len(blocks) == 1 else 1)
            if output is not None:
                result[:, first:end] = part_out

    _in_threads(run, blocks, workers)
    return result


def group_codes(pandas: Any, by: Any, count: int) -> Tuple[NDArray[np.intp], int]:
    """Group keys as codes 0 .. groups - 1 (-1 for a missing key) and the
    number of groups."""
    if isinstance(by, (str, bytes)) or np.ndim(by) != 1:
        raise TypeError("by must be a one-dimensional array or Series of group keys, one per bar")
    if len(by) != count:
        raise ValueError(f"by must have one key per bar: {len(by)} keys for {count} bars")
    if pandas is not None:
        if not isinstance(by, (np.ndarray, pandas.Series, pandas.Index, pandas.api.extensions.ExtensionArray)):
            # A list or other sequence, which pandas 3 does not factorize.
            by = pandas.Series(by, dtype=None if len(by) else object)
        codes, uniques = pandas.factorize(by)
        return np.asarray(codes, np.intp), len(uniques)
    uniques, inverse = np.unique(np.asarray(by), return_inverse=True)
    return inverse.astype(np.intp).reshape(-1), len(uniques)


def filter_groups(job: Job, rows: NDArray[Any], codes: NDArray[np.intp], groups: int, skips: Sequence[int],
                  workers: int, result_dtype: np.dtype[Any]) -> NDArray[Any]:
    """Each row of `rows` (series, bars) split by group code: every group is
    its own series, its bars in the order they come, in one batch of calls
    (split among `workers` threads). A bar without a key gives NaN. Returns
    (parameter set, series, bar) of result_dtype, bars in the input's order."""
    series, count = rows.shape
    sets = len(job.params)
    result = np.empty((sets, series, count), result_dtype)
    if series == 0 or count == 0:
        return result
    # A stable sort by group; small codes sort by radix, in linear time.
    order = np.argsort(codes.astype(np.int16) if groups < 2**15 else codes, kind="stable")
    keyless = int(np.count_nonzero(codes < 0))  # sorted first
    sizes = np.bincount(codes[codes >= 0], minlength=groups)
    bounds = keyless + np.concatenate([[0], np.cumsum(sizes)])
    values = np.empty((series, count), _FLOAT32)
    values[...] = rows[:, order]
    # The first valid value at or after each bar, and so in each group.
    bars = np.arange(count)
    next_valid = np.where(np.isnan(values), count, bars)
    next_valid = np.minimum.accumulate(next_valid[:, ::-1], axis=1)[:, ::-1]
    begin = np.broadcast_to(bounds[:-1], (series, groups))
    first = np.minimum(next_valid[:, np.minimum(bounds[:-1], count - 1)], bounds[1:]) if groups else begin
    output = np.empty((sets, series, count), _FLOAT32)
    calls = _fill_calls(job, values, output, first, np.broadcast_to(bounds[1:], (series, groups))).reshape(-1)
    _run_split(job.engine(), calls, workers)
    group_of = np.repeat(np.arange(groups), sizes)
    into_group = bars[keyless:] - bounds[group_of]
    started = first - begin
    for index, skip in enumerate(skips):
        warm = into_group[None, :] < (started + skip)[:, group_of]
        part = output[index]
        part[:, :keyless] = _NAN
        part[:, keyless:][warm] = _NAN
    result[:, :, order] = output
    return result


def _axis_of_array(axis: Axis, ndim: int) -> int:
    if axis is None:
        return ndim - 1
    if isinstance(axis, str) or isinstance(axis, (bool, np.bool_)):
        raise TypeError(f"axis must be an integer for an array, got {axis!r}")
    try:
        number = operator.index(axis)
    except TypeError:
        raise TypeError(f"axis must be an integer, got {type(axis).__name__}") from None
    if not -ndim <= number < ndim:
        raise AxisError(f"axis {number} is out of bounds for an array of dimension {ndim}")
    return number % ndim


def _check_pandas_axis(axis: Axis, kind: str) -> None:
    if axis is None or (isinstance(axis, str) and axis in ("index", "rows")):
        return
    if not isinstance(axis, (bool, np.bool_)):
        try:
            allowed = (0, -1) if kind == "Series" else (0,)
            if operator.index(axis) in allowed:  # type: ignore[arg-type]
                return
        except TypeError:
            pass
    raise AxisError(f"a {kind} is filtered down its index, one column at a time: axis must be 0 or "
                    f"'index', got {axis!r}")


def _caller_level() -> int:
    """The stack level of the first caller outside this package, for warnings."""
    frame, level = sys._getframe(1), 1
    while frame is not None and frame.f_globals.get("__name__", "").split(".")[0] == "vossfilters":
        frame, level = frame.f_back, level + 1  # type: ignore[assignment]
    return level


def _warn_if_all_warm_up(count: int, longest_other: int, lookback: int, hint: str) -> None:
    """A mistake that would otherwise pass unseen: every series too short
    for a single value past its warm-up while the data is long the other way."""
    if count <= lookback < longest_other:
        warnings.warn(f"every series is {count} values long, no longer than the warm-up ({lookback}), so every "
                      f"value returned is warm-up; {hint}", UserWarning, stacklevel=_caller_level())


def _sweep_frame(pandas: Any, job: Job, values: NDArray[Any], index: Any, columns: Any, out: Any = None) -> Any:
    """A DataFrame of (parameter set, series, bar) values: one column per
    parameter set and series, the parameter values as the outer levels; over
    `out` (bar, column) where given, which holds those values."""
    sets, series, count = values.shape
    if columns is None:  # one series: a column per parameter set
        labels = pandas.MultiIndex.from_tuples(job.labels, names=list(job.sweep_names))
        if len(job.sweep_names) == 1:
            labels = labels.get_level_values(0)
    else:
        nested = columns.nlevels > 1  # then each column label is a tuple already
        tuples = [label + (tuple(column) if nested else (column,)) for label in job.labels for column in columns]
        names = list(job.sweep_names) + list(columns.names)
        labels = pandas.MultiIndex.from_tuples(tuples, names=names) if tuples else \
            pandas.MultiIndex.from_arrays([[]] * len(names), names=names)
    data = values.reshape(sets * series, count).T if out is None else out
    return pandas.DataFrame(data, index=index, columns=labels, copy=False)


def run(job: Job, data: Any, warm_up: str, axis: Axis, workers: Any, dtype: Any, by: Any = None,
        out: Any = None) -> Any:
    """`job` over `data` as the package's filter functions describe."""
    keep_zeros, workers, result_dtype = _options(warm_up, workers, dtype, out)
    skips = [0 if keep_zeros else lookback for lookback in job.lookbacks]
    sweep = bool(job.sweep_names)
    sets = len(job.params)
    pandas = sys.modules.get("pandas")
    if pandas is not None and not isinstance(data, np.ndarray):
        if isinstance(data, pandas.Series):
            _check_pandas_axis(axis, "Series")
            count = len(data)
            if out is not None:
                _check_out(out, (count, sets) if sweep else (count,))
            if by is None and not sweep:
                values = np.ascontiguousarray(_series_values(pandas, data, "series"), _FLOAT32)
                output = _one(job.calls[0], values, skips[0], result_dtype, out)
                return pandas.Series(output, index=data.index, name=data.name, copy=False)
            rows = _series_values(pandas, data, "series")[None, :]
            target = None if out is None else out[None, None, :] if not sweep else out.T[:, None, :]
            result = _rows_or_groups(pandas, job, rows, data, by, skips, workers, result_dtype, target)
            if not sweep:
                return pandas.Series(result[0, 0], index=data.index, name=data.name, copy=False)
            return _sweep_frame(pandas, job, result, data.index, None, out)
        if isinstance(data, pandas.DataFrame):
            _check_pandas_axis(axis, "DataFrame")
            if out is not None:
                _check_out(out, (data.shape[0], sets * data.shape[1]))
            rows = _frame_rows(pandas, data)
            if by is None:
                _warn_if_all_warm_up(rows.shape[1], rows.shape[0], min(job.lookbacks),
                                     f"the DataFrame has {rows.shape[1]} rows and {rows.shape[0]} columns; it "
                                     "is filtered down its index, each column one series (its transpose, .T, "
                                     "has the series in columns)")
            # (Splitting out's columns into parameter set and column is always a view.)
            target = None if out is None else out.T.reshape((sets,) + rows.shape)
            result = _rows_or_groups(pandas, job, rows, data, by, skips, workers, result_dtype, target)
            if not sweep:
                values = result[0].T if out is None else out
                return pandas.DataFrame(values, index=data.index, columns=data.columns, copy=False)
            return _sweep_frame(pandas, job, result, data.index, data.columns, out)

    array = real_values(data, "series") if pandas is not None else _real_array(data, "series")
    if array.ndim == 0:
        raise ValueError("series must have at least one dimension, got a scalar")
    if out is not None:
        _check_out(out, job.sweep_shape + array.shape)
    if array.ndim == 1 and axis in (None, 0, -1) and not isinstance(axis, (bool, np.bool_)):
        _check_length(array.shape[0], "series")
        if by is None and not sweep:
            values = np.ascontiguousarray(array, _FLOAT32)
            return _one(job.calls[0], values, skips[0], result_dtype, out)

    along = _axis_of_array(axis, array.ndim)
    count = array.shape[along]
    _check_length(count, f"axis {along} of the array")
    if by is None and array.ndim > 1:
        others = [size for position, size in enumerate(array.shape) if position != along]
        longest = others.index(max(others)) + (others.index(max(others)) >= along)
        _warn_if_all_warm_up(count, max(others), min(job.lookbacks),
                             f"the array is filtered along axis {along} (of shape {array.shape}); "
                             f"for series along axis {longest}, pass axis={longest}")
    moved = np.moveaxis(array, along, -1)
    rows = moved.reshape(-1, count) if array.size else np.empty((0, count))
    target = None
    if out is not None:  # out as (parameter set, series, bar), where that is a view of it
        by_set = _view_as(out, (sets,) + array.shape)
        if by_set is not None:
            target = _view_as(np.moveaxis(by_set, along + 1, -1), (sets,) + rows.shape)
    result = _rows_or_groups(pandas, job, rows, None, by, skips, workers, result_dtype, target)
    shaped = np.moveaxis(result.reshape((sets,) + moved.shape), -1, along + 1)
    shaped = shaped.reshape(job.sweep_shape + array.shape) if sweep else shaped[0]
    if out is None:
        return shaped
    if target is None:  # out's layout has no such view: written in one copy
        out[...] = shaped
    return out


def _one(call: Call, values: NDArray[Any], skip: int, result_dtype: np.dtype[Any], out: Any) -> NDArray[Any]:
    """One series as _filter_one gives it, as result_dtype, into `out` where given."""
    if out is None:
        return _filter_one(call, values, skip).astype(result_dtype, copy=False)
    if out.dtype == _FLOAT32 and out.flags.c_contiguous and out.flags.aligned and \
            not np.may_share_memory(out, values):
        _filter_one(call, values, skip, out)  # straight into out
    else:
        out[...] = _filter_one(call, values, skip)
    return cast("NDArray[Any]", out)


def _rows_or_groups(pandas: Any, job: Job, rows: NDArray[Any], data: Any, by: Any, skips: Sequence[int],
                    workers: int, result_dtype: np.dtype[Any], target: Optional[NDArray[Any]] = None) -> NDArray[Any]:
    if by is None:
        return filter_rows(job, rows, skips, workers, result_dtype, target)
    if pandas is not None and isinstance(by, pandas.Series) and data is not None and not by.index.equals(data.index):
        raise ValueError("by must have the data's index (pass by.to_numpy() to take its keys by position)")
    codes, groups = group_codes(pandas, by, rows.shape[1])
    result = filter_groups(job, rows, codes, groups, skips, workers, result_dtype)
    if target is None:
        return result
    target[...] = result
    return target


def _frame_rows(pandas: Any, frame: Any) -> NDArray[Any]:
    """A DataFrame's columns as the rows of a 2-D array of a real dtype."""
    count = len(frame.index)
    _check_length(count, "the DataFrame")
    if all(isinstance(d, np.dtype) and d.kind in "iuf" for d in frame.dtypes):
        # Plain numpy columns: the frame's own values (a view when it holds
        # one dtype), read row by row of the transpose.
        plain: NDArray[Any] = frame.to_numpy().T
        return plain
    rows = np.empty((frame.shape[1], count), np.float64)
    for position in range(frame.shape[1]):
        rows[position] = _series_values(pandas, frame.iloc[:, position], f"column {frame.columns[position]!r}")
    return rows
