"""The filters on numpy arrays and pandas objects: conversion to the
library's float32 series, missing values before the first valid one, warm-up
values, axes, columns and threads."""
from __future__ import annotations

import ctypes
import operator
import sys
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Callable, Sequence, Tuple, Union, cast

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


def _at_least(value: Any, name: str, minimum: int, meaning: str) -> int:
    checked = int32(value, name)
    if checked < minimum:
        raise ValueError(
            f"{name} must be {minimum} or more ({meaning}), got {checked}; {_RAW_CALLS} for any {name}")
    return checked


def check_period(value: Any) -> int:
    return _at_least(value, "period", 2, "the cycle length, in bars, at the centre of the pass band")


def check_predict(value: Any) -> int:
    return _at_least(value, "predict", 0, "bars of lead; the predictor's order is 3 * predict")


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


def _options(warm_up: str, workers: Any, dtype: Any) -> Tuple[bool, int, np.dtype[Any]]:
    if warm_up == "nan" and workers.__class__ is int and workers == 1 and dtype is np.float64:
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
    result = np.dtype(dtype)
    if result != _FLOAT64 and result != _FLOAT32:
        raise ValueError(f"dtype must be float64 or float32, got {result}")
    return warm_up == "zero", workers, result


def _not_real(what: str, dtype: Any) -> TypeError:
    hint = ""
    if getattr(dtype, "kind", None) == "O" or str(dtype) in ("object", "string", "str"):
        hint = " (convert it first, e.g. pandas.to_numeric(...) or .astype(float))"
    return TypeError(f"{what} must hold real numbers, got dtype {dtype}{hint}")


def _real_array(data: Any, what: str) -> NDArray[Any]:
    if isinstance(data, (str, bytes)):
        raise TypeError(f"{what} must hold real numbers, got {type(data).__name__}")
    array = np.asarray(data)
    if array.dtype.kind not in "iuf":
        raise _not_real(what, array.dtype)
    return array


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


def _filter_one(call: Call, values: NDArray[Any], skip: int) -> NDArray[Any]:
    """One contiguous float32 series through `call`, NaN before its first
    valid value and over the `skip` values from there on."""
    count = values.shape[0]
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


# Rows are converted and filtered in blocks of about this many values: one
# numpy conversion per block (the GIL released for it, as ctypes releases it
# for each call), float32 buffers that stay in cache and are reused.
_BLOCK_VALUES = 1 << 17


def _filter_lanes(call: Call, rows: NDArray[Any], skip: int, workers: int, result_dtype: np.dtype[Any]) -> NDArray[Any]:
    """Each row of a 2-D array of real values (any dtype and strides) as one
    series, on up to `workers` threads, each taking whole blocks of rows;
    returns a C-contiguous array of `result_dtype` of the same shape."""
    count = rows.shape[1]
    result = np.empty(rows.shape, result_dtype)
    if rows.shape[0] == 0 or count == 0:
        return result
    block = max(1, _BLOCK_VALUES // count)
    blocks = [(first, min(first + block, rows.shape[0])) for first in range(0, rows.shape[0], block)]
    direct = result_dtype == _FLOAT32  # the library writes straight into the result rows

    def run(mine: Sequence[Tuple[int, int]]) -> None:
        values = np.empty((min(block, rows.shape[0]), count), _FLOAT32)
        output = None if direct else np.empty_like(values)
        for first, end in mine:
            size = end - first
            part_in = values[:size]
            part_in[...] = rows[first:end]
            part_out = result[first:end] if output is None else output[:size]
            starts = np.zeros(size, np.intp)
            late = np.flatnonzero(np.isnan(part_in[:, 0]))
            if late.size:
                valid = ~np.isnan(part_in[late])
                starts[late] = np.where(valid.any(axis=1), valid.argmax(axis=1), count)
            source, target = _address(part_in), _address(part_out)
            for row, start in enumerate(starts.tolist()):
                if start < count:
                    offset = 4 * (row * count + start)
                    call(source + offset, count - start, target + offset)
            if output is not None:
                result[first:end] = part_out
            done = result[first:end]
            if skip:
                done[:, :skip] = _NAN
            for row in late.tolist():
                done[row, :starts[row] + skip] = _NAN

    threads = min(workers, len(blocks))
    if threads <= 1:
        run(blocks)
    else:
        with ThreadPoolExecutor(max_workers=threads, thread_name_prefix="vossfilters") as pool:
            for _ in pool.map(run, [blocks[k::threads] for k in range(threads)]):
                pass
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


def run(call: Call, lookback: int, data: Any, warm_up: str, axis: Axis, workers: Any, dtype: Any) -> Any:
    """`call` (input address, count, output address) over `data` as the
    package's filter functions describe."""
    keep_zeros, workers, result_dtype = _options(warm_up, workers, dtype)
    skip = 0 if keep_zeros else lookback
    pandas = sys.modules.get("pandas")
    if pandas is not None and not isinstance(data, np.ndarray):
        if isinstance(data, pandas.Series):
            _check_pandas_axis(axis, "Series")
            values = np.ascontiguousarray(_series_values(pandas, data, "series"), _FLOAT32)
            output = _filter_one(call, values, skip).astype(result_dtype, copy=False)
            return pandas.Series(output, index=data.index, name=data.name, copy=False)
        if isinstance(data, pandas.DataFrame):
            _check_pandas_axis(axis, "DataFrame")
            return _frame(pandas, call, data, skip, workers, result_dtype)

    array = _real_array(data, "series")
    if array.ndim == 0:
        raise ValueError("series must have at least one dimension, got a scalar")
    if array.ndim == 1 and axis in (None, 0, -1) and not isinstance(axis, (bool, np.bool_)):
        _check_length(array.shape[0], "series")
        values = np.ascontiguousarray(array, _FLOAT32)
        return _filter_one(call, values, skip).astype(result_dtype, copy=False)

    along = _axis_of_array(axis, array.ndim)
    count = array.shape[along]
    _check_length(count, f"axis {along} of the array")
    if array.size == 0:
        return np.empty(array.shape, result_dtype)
    moved = np.moveaxis(array, along, -1)
    output = _filter_lanes(call, moved.reshape(-1, count), skip, workers, result_dtype)
    return np.moveaxis(output.reshape(moved.shape), -1, along)


def _frame(pandas: Any, call: Call, frame: Any, skip: int, workers: int, result_dtype: np.dtype[Any]) -> Any:
    count = len(frame.index)
    _check_length(count, "the DataFrame")
    if all(isinstance(d, np.dtype) and d.kind in "iuf" for d in frame.dtypes):
        # Plain numpy columns: the frame's own values (a view when it holds
        # one dtype), read row by row of the transpose.
        rows = frame.to_numpy().T
    else:
        rows = np.empty((frame.shape[1], count), np.float64)
        for position in range(frame.shape[1]):
            rows[position] = _series_values(pandas, frame.iloc[:, position], f"column {frame.columns[position]!r}")
    output = _filter_lanes(call, rows, skip, workers, result_dtype)
    return pandas.DataFrame(output.T, index=frame.index, columns=frame.columns, copy=False)
