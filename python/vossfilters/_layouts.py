"""Memory layouts: which arrays the engine reads and writes where they are
(float32 or float64, native byte order, aligned, strides in whole elements),
the one conversion of any other input into an array it takes, the checks on
an out= array, and the addresses the calls carry."""
from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Any, Optional, Tuple

import numpy as np
from numpy.typing import NDArray

from ._arguments import FLOAT32, FLOAT64

if TYPE_CHECKING:
    from ._calls import Engine

_ADDRESS_OF = ctypes.addressof
_CHARS_OF = ctypes.c_char.from_buffer


def address(array: NDArray[Any]) -> int:
    """The address of a contiguous, non-empty array's first element. Through
    ctypes' buffer view where the array is writable: less than half the time
    of ndarray.ctypes.data, which matters on short series."""
    try:
        return _ADDRESS_OF(_CHARS_OF(array))  # type: ignore[arg-type]
    except TypeError:  # read-only
        return array.ctypes.data


def address_of(array: NDArray[Any]) -> int:
    """The address of any array's first element (strided or not)."""
    data: int = array.__array_interface__["data"][0]
    return data


def element_strides(array: NDArray[Any]) -> Optional[Tuple[int, ...]]:
    """The strides in elements of a float32 or float64 array that the engine
    reads or writes where it is (native byte order, aligned), else None."""
    dtype = array.dtype
    if (dtype != FLOAT32 and dtype != FLOAT64) or not array.flags.aligned:
        return None
    size = dtype.itemsize
    if any(s % size for s in array.strides):
        return None
    return tuple(s // size for s in array.strides)


def engine_takes(engine: "Engine", array: NDArray[Any]) -> bool:
    """Whether the engine reads or writes `array` (rows, or parameter set x
    rows, bars last) where it is: a stream library with float64 calls takes
    float32 and float64 in any strides, one without takes float32, and the
    batch calls one by one take float32 rows of contiguous bars."""
    strides = element_strides(array)
    if strides is None or (not engine.typed and array.dtype != FLOAT32):
        return False
    return engine.strided or strides[-1] == 1


def engine_dtype(engine: "Engine", dtype: np.dtype[Any]) -> np.dtype[Any]:
    """The dtype that values of `dtype` are converted to for the engine:
    float64 stays float64 where the engine takes it (it rounds each value to
    float32 as the C cast does, and numpy's conversion is that cast), every
    other dtype goes to float32 in one rounding (integers, float16, byte-swapped
    float32, long double)."""
    if engine.typed and dtype.kind == "f" and dtype.itemsize == 8:
        return FLOAT64
    return FLOAT32


def engine_input(engine: "Engine", rows: NDArray[Any]) -> NDArray[Any]:
    """rows (series, bars) as the engine takes them: as they are where it
    can, else converted once, in their own memory order where the engine
    reads strides (bars outermost stays so) and one row per series where it
    does not."""
    if engine_takes(engine, rows):
        return rows
    dtype = engine_dtype(engine, rows.dtype)
    if not engine.strided:
        return np.ascontiguousarray(rows, dtype)
    return rows.astype(dtype, order="K")


def engine_output(engine: "Engine", result: NDArray[Any]) -> NDArray[Any]:
    """Where the engine writes the values of `result` (parameter set, series,
    bars): `result` itself where it can, else a new array of the dtype it
    writes, copied into `result` afterwards."""
    if engine_takes(engine, result):
        return result
    dtype = engine_dtype(engine, result.dtype)
    if not engine.strided:
        return np.empty(result.shape, dtype)
    return np.empty_like(result, dtype=dtype, order="K")


def may_overlap_itself(array: NDArray[Any]) -> bool:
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


def check_out(out: NDArray[Any], shape: Tuple[int, ...]) -> None:
    if out.shape != shape:
        raise ValueError(f"out must have the result's shape {shape}, got {out.shape}")
    if may_overlap_itself(out):
        raise ValueError("out has elements that share memory (a broadcast or overlapping view); "
                         "pass an array with a place of its own for each result")


def view_as(array: NDArray[Any], shape: Tuple[int, ...]) -> Optional[NDArray[Any]]:
    """array reshaped to `shape` as a view of its own memory, or None where
    that needs a copy."""
    view = array.reshape(shape)
    return view if view.size == 0 or np.may_share_memory(view, array) else None


def first_valid(values: NDArray[Any]) -> NDArray[np.intp]:
    """Per row of a 2-D array: the index of the first value that is not NaN
    (the row's length if none is)."""
    count = values.shape[1]
    starts = np.zeros(values.shape[0], np.intp)
    late = np.flatnonzero(np.isnan(values[:, 0]))
    if late.size:
        valid = ~np.isnan(values[late])
        starts[late] = np.where(valid.any(axis=1), valid.argmax(axis=1), count)
    return starts
