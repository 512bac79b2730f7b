"""Argument checks shared by the raw calls and the filters."""
from __future__ import annotations

import operator
from typing import Any

import numpy as np
from numpy.typing import NDArray

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def int32(value: Any, name: str) -> int:
    """`value` as a Python int in int32 range, or TypeError / ValueError."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be an integer, not a bool")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__}") from None
    if not INT32_MIN <= number <= INT32_MAX:
        raise ValueError(f"{name} must fit in a 32-bit signed integer, got {number}")
    return number


def real_series(series: Any) -> NDArray[np.float32]:
    """A one-dimensional series as a contiguous float32 array, for the raw
    calls; the caller's object is only read."""
    if isinstance(series, (str, bytes)):
        raise TypeError(f"series must hold real numbers, got {type(series).__name__}")
    array = np.asarray(series)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"series must hold real numbers, got dtype {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"series must be one-dimensional, got shape {array.shape}")
    if array.size > INT32_MAX:
        raise ValueError(f"series has {array.size} elements; at most {INT32_MAX} fit a call")
    return np.ascontiguousarray(array, dtype=np.float32)
