"""Group keys (by=) as codes: one int32 per row, 0 .. groups - 1, or -1 for
a row whose key is missing. The ways there, cheapest first:
- categoricals (pandas, polars, Arrow dictionaries) give their codes;
- integers of a small range are their offset from the smallest;
- keys in runs (a table sorted by symbol) are factorized at the runs' heads
  only, each run taking its head's code;
- anything else is factorized once (pandas.factorize, or numpy's unique).
Several key columns (a DataFrame of keys, or a list of key arrays) are
combined into one code per distinct tuple of keys."""
from __future__ import annotations

import ctypes
from typing import Any, List, Tuple

import numpy as np
from numpy.typing import NDArray

from . import _interop
from ._checks import INT32_MAX

Codes = Tuple[NDArray[np.int32], int]

# Integer keys within this many values of each other (or of the row count,
# where larger) are offsets; wider ones are factorized.
_SMALL_RANGE = 1 << 16
# Keys are factorized at their runs' heads where there are at most one run
# per _RUN_LENGTH rows.
_RUN_LENGTH = 4


def group_codes(pandas: Any, by: Any, count: int) -> Codes:
    """The codes and the number of groups of by=, which gives one key per
    bar: an array, a list, a pandas Series, Index or Categorical, a polars
    Series, an Arrow array; or several such key columns (a DataFrame, or a
    list or tuple of them)."""
    columns = _key_columns(pandas, by, count)
    if len(columns) == 1:
        return _codes(pandas, columns[0], count)
    codes, groups = _codes(pandas, columns[0], count)
    for column in columns[1:]:
        more, more_groups = _codes(pandas, column, count)
        missing = (codes < 0) | (more < 0)
        combined = codes.astype(np.int64) * more_groups + more
        if groups * more_groups > max(count, 1):  # combinations that never occur: numbered densely
            codes, groups = _renumbered(pandas, combined, missing)
        else:
            codes, groups = combined.astype(np.int32), groups * more_groups
            codes[missing] = -1
    return codes, groups


def _renumbered(pandas: Any, combined: NDArray[np.int64], missing: NDArray[np.bool_]) -> Codes:
    codes = np.full(combined.shape, -1, np.int32)
    present, groups = _factorize(pandas, combined[~missing])
    codes[~missing] = present
    return codes, groups


def _is_column(pandas: Any, item: Any) -> bool:
    """Whether an item of a list given as by= is a column of keys rather than
    one key."""
    if isinstance(item, np.ndarray):
        return item.ndim == 1
    if pandas is not None and isinstance(item, (pandas.Series, pandas.Index, pandas.api.extensions.ExtensionArray)):
        return True
    return _interop.is_foreign(item)


def _key_columns(pandas: Any, by: Any, count: int) -> List[Any]:
    if pandas is not None and isinstance(by, pandas.DataFrame):
        columns = [by.iloc[:, k] for k in range(by.shape[1])]
    elif isinstance(by, (list, tuple)) and by and all(_is_column(pandas, item) for item in by):
        columns = list(by)
    else:
        columns = [by]
    if not columns:
        raise ValueError("by has no key columns")
    for column in columns:
        if isinstance(column, (str, bytes)):
            raise TypeError(f"by must be group keys, one per bar, got the {type(column).__name__} {column!r} "
                            "(for a column of the data, pass the column itself: table['symbol'])")
        if not _interop.is_foreign(column) and np.ndim(column) != 1:
            raise TypeError("by must be a one-dimensional array or Series of group keys, one per bar (or a list "
                            "of them, or a DataFrame of key columns)")
        if len(column) != count:
            raise ValueError(f"by must have one key per bar: {len(column)} keys for {count} bars")
    return columns


def _codes(pandas: Any, keys: Any, count: int) -> Codes:
    """The codes of one column of keys."""
    if _interop.is_foreign(keys):  # polars, Arrow: their own categoricals, else numpy
        values, missing = _interop.key_array(keys)
        codes, groups = _offsets_or_factorized(pandas, values, count)
        if missing is not None:
            codes = codes.copy()
            codes[missing] = -1
        return codes, groups
    if pandas is not None and not isinstance(keys, np.ndarray):
        if isinstance(keys, pandas.Series) and isinstance(keys.dtype, pandas.CategoricalDtype):
            keys = keys.array
        if isinstance(keys, pandas.CategoricalIndex):
            keys = keys.array
        if isinstance(keys, pandas.Categorical):
            return np.asarray(keys.codes, np.int32), len(keys.categories)
        if isinstance(keys, (pandas.Series, pandas.Index)) and isinstance(keys.dtype, np.dtype):
            keys = keys.to_numpy()
        elif isinstance(keys, (pandas.Series, pandas.Index, pandas.api.extensions.ExtensionArray)):
            return _factorize(pandas, keys)  # nullable and other extension dtypes: pandas knows their NA
    array = np.asarray(keys) if isinstance(keys, np.ndarray) or len(keys) else np.asarray(keys, object)
    return _offsets_or_factorized(pandas, array, count)


def _offsets_or_factorized(pandas: Any, keys: NDArray[Any], count: int) -> Codes:
    kind = keys.dtype.kind
    if count == 0:
        return np.empty(0, np.int32), 0
    if kind == "b":
        return keys.astype(np.int32), 2
    if kind in "iu":
        low, high = int(keys.min()), int(keys.max())
        span = high - low + 1
        if span <= max(_SMALL_RANGE, count) and span <= INT32_MAX:
            if low == 0:
                return keys.astype(np.int32, copy=False), span
            # One pass: in int32 arithmetic, which wraps, the differences
            # are exact, since each lies in 0 .. span - 1.
            return np.subtract(keys, keys.dtype.type(low), dtype=np.int32, casting="unsafe"), span
    if count >= 2 * _RUN_LENGTH:
        if kind == "O":
            # Objects by identity: rows holding one object share its key, so
            # a change of object is where a run may end (equal keys in
            # different objects only make more runs, each factorized).
            if not keys.flags.c_contiguous:
                keys = np.ascontiguousarray(keys)
            pointers = np.frombuffer(memoryview((ctypes.c_size_t * count).from_address(keys.ctypes.data)), np.uintp)
            change = pointers[1:] != pointers[:-1]
        else:
            change = keys[1:] != keys[:-1]  # NaN and NaT differ from themselves: runs of one row
        heads = np.flatnonzero(change)
        if (heads.size + 1) * _RUN_LENGTH <= count:
            starts = np.empty(heads.size + 1, np.intp)
            starts[0] = 0
            starts[1:] = heads + 1
            head_codes, groups = _factorize(pandas, keys[starts])
            return np.repeat(head_codes, np.diff(starts, append=count)), groups
    return _factorize(pandas, keys)


def _factorize(pandas: Any, keys: Any) -> Codes:
    """Codes in order of first appearance (pandas), or of sorted keys
    (numpy alone); NaN, NaT, None and NA are missing."""
    if pandas is not None:
        codes, uniques = pandas.factorize(keys)
        return np.asarray(codes, np.int32), len(uniques)
    array = np.asarray(keys)
    missing = None
    if array.dtype.kind in "fc":
        missing = np.isnan(array)
    elif array.dtype.kind in "mM":
        missing = np.isnat(array)
    elif array.dtype.kind == "O":
        missing = np.array([key is None or key != key for key in array.tolist()], bool)
    if missing is not None and missing.any():
        codes = np.full(array.shape, -1, np.int32)
        present, groups = _factorize(None, array[~missing])
        codes[~missing] = present
        return codes, groups
    uniques, inverse = np.unique(array, return_inverse=True)
    return inverse.astype(np.int32).reshape(-1), len(uniques)
