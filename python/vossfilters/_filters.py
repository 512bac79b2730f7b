"""The filters on numpy arrays and pandas objects: a Series, a DataFrame's
columns, an array's lanes along an axis, a sweep of parameters and the groups
of a long table, each as rows of series for the engine (_calls), with the
result back in the caller's shape, index and columns, or in out=."""
from __future__ import annotations

import sys
import warnings
from typing import Any, Optional, Sequence, cast

import numpy as np
from numpy.typing import NDArray

from ._arguments import (FLOAT32, FLOAT64, Axis, axis_of_array, caller_level, check_length, check_pandas_axis, options,
                         real_array, real_values, series_values, warn_if_all_warm_up)
from ._calls import Call, Job, filter_one, filter_rows
from ._groups import filter_groups
from ._keys import group_codes
from ._layouts import check_out, view_as


def _sweep_frame(pandas: Any, job: Job, values: NDArray[Any], index: Any, columns: Any) -> Any:
    """A DataFrame of a sweep's `values` (bar, parameter set x series): one
    column per parameter set and series, the parameter values as the outer
    levels (a Series, columns None: one column per parameter set)."""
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
    return pandas.DataFrame(values, index=index, columns=labels, copy=False)


def _is_dates(pandas: Any, labels: Any) -> bool:
    return isinstance(labels, (pandas.DatetimeIndex, pandas.PeriodIndex))


def _warn_if_turned(pandas: Any, data: Any, axis: Axis, by: Any) -> bool:
    """Warns where pandas data plainly runs the other way from the one it is
    filtered in (down the index): dates as a DataFrame's columns, or an index
    of dates that is not increasing. An axis given says the caller knows.
    Returns whether it warned."""
    if axis is not None:
        return False
    kind = type(data).__name__
    if isinstance(data, pandas.DataFrame) and not _is_dates(pandas, data.index) and len(data.columns) > 1 and (
            _is_dates(pandas, data.columns) or
            pandas.api.types.infer_dtype(data.columns, skipna=True) in ("datetime", "datetime64", "date", "period")):
        warnings.warn("the DataFrame's columns are dates, but a DataFrame is filtered down its index, each column "
                      "one series; pass axis=1 to filter each row along its dates (or axis=0 to filter the "
                      "columns without this warning)", UserWarning, stacklevel=caller_level())
        return True
    if by is None and _is_dates(pandas, data.index) and not data.index.is_monotonic_increasing:
        order = "decreasing" if data.index.is_monotonic_decreasing else "not in increasing order"
        warnings.warn(f"the {kind}'s index of dates is {order}, and it is filtered in row order, the first row "
                      "first: sort it (.sort_index()) to filter from the earliest date, or pass axis=0 to filter "
                      "the rows in their order without this warning", UserWarning, stacklevel=caller_level())
        return True
    return False


def _into_pandas(pandas: Any, job: Job, data: Any, warm_up: str, axis: Axis, workers: Any, dtype: Any, by: Any,
                 out: Any) -> Any:
    """out= a DataFrame or Series: the result, of out's dtype, written into
    out's own columns (in place, through .iloc); out is returned."""
    dtypes = [out.dtype] if isinstance(out, pandas.Series) else list(out.dtypes)
    if any(d != FLOAT32 and d != FLOAT64 or not isinstance(d, np.dtype) for d in dtypes) or len(set(dtypes)) > 1:
        found = ", ".join(sorted({str(d) for d in dtypes}))
        raise TypeError(f"out= takes a DataFrame whose columns are all float64 or all float32 (numpy dtypes), or "
                        f"such a Series, got {type(out).__name__} of {found}: make one with e.g. "
                        "pandas.DataFrame(numpy.empty(shape), index=..., columns=...), or pass a numpy array")
    result_dtype = dtypes[0] if dtypes else FLOAT64
    if dtype is not None and np.dtype(dtype) != result_dtype:
        raise ValueError(f"dtype {np.dtype(dtype)} and out of dtype {result_dtype} disagree: give one of them")
    if isinstance(data, (pandas.Series, pandas.DataFrame)) and not out.index.equals(data.index):
        raise ValueError("out must have the data's index (its rows are written by position)")
    result = run(job, data, warm_up, axis, workers, result_dtype, by)
    values = result.to_numpy() if isinstance(result, (pandas.Series, pandas.DataFrame)) else result
    if values.shape != out.shape:
        raise ValueError(f"out must have the result's shape {values.shape}, got {out.shape}")
    if isinstance(out, pandas.Series):
        out.iloc[:] = values
    else:
        out.iloc[:, :] = values
    return out


def run(job: Job, data: Any, warm_up: str, axis: Axis, workers: Any, dtype: Any, by: Any = None,
        out: Any = None) -> Any:
    """`job` over `data` as the package's filter functions describe."""
    pandas = sys.modules.get("pandas")
    if out is not None and pandas is not None and isinstance(out, (pandas.Series, pandas.DataFrame)):
        return _into_pandas(pandas, job, data, warm_up, axis, workers, dtype, by, out)
    keep_zeros, workers, result_dtype = options(warm_up, workers, dtype, out)
    skips = [0 if keep_zeros else lookback for lookback in job.lookbacks]
    sweep = bool(job.sweep_names)
    sets = len(job.params)
    if pandas is not None and not isinstance(data, np.ndarray):
        if isinstance(data, pandas.Series):
            check_pandas_axis(axis, "Series")
            _warn_if_turned(pandas, data, axis, by)
            count = len(data)
            if out is not None:
                check_out(out, (count, sets) if sweep else (count,))
            if by is None and not sweep:
                values = np.ascontiguousarray(series_values(pandas, data, "series"), FLOAT32)
                output = _one(job.calls[0], values, skips[0], result_dtype, out)
                return pandas.Series(output, index=data.index, name=data.name, copy=False)
            rows = series_values(pandas, data, "series")[None, :]
            target = None if out is None else out[None, None, :] if not sweep else out.T[:, None, :]
            result = _rows_or_groups(pandas, job, rows, data.index, by, skips, workers, result_dtype, target,
                                     axis is None)
            if not sweep:
                return pandas.Series(result[0, 0], index=data.index, name=data.name, copy=False)
            return _sweep_frame(pandas, job, result[:, 0].T if out is None else out, data.index, None)
        if isinstance(data, pandas.DataFrame):
            return _frame(pandas, job, data, axis, by, skips, workers, result_dtype, out)

    array = real_values(data, "series") if pandas is not None else real_array(data, "series")
    if array.ndim == 0:
        raise ValueError("series must have at least one dimension, got a scalar")
    if out is not None:
        check_out(out, job.sweep_shape + array.shape)
    if array.ndim == 1 and axis in (None, 0, -1) and not isinstance(axis, (bool, np.bool_)):
        check_length(array.shape[0], "series")
        if by is None and not sweep:
            values = np.ascontiguousarray(array, FLOAT32)
            return _one(job.calls[0], values, skips[0], result_dtype, out)

    along = axis_of_array(axis, array.ndim)
    count = array.shape[along]
    check_length(count, f"axis {along} of the array")
    if by is None and array.ndim > 1:
        others = [size for position, size in enumerate(array.shape) if position != along]
        longest = others.index(max(others)) + (others.index(max(others)) >= along)
        warn_if_all_warm_up(count, max(others), min(job.lookbacks),
                             f"the array is filtered along axis {along} (of shape {array.shape}); "
                             f"for series along axis {longest}, pass axis={longest}")
    moved = np.moveaxis(array, along, -1)
    rows = moved.reshape(-1, count) if array.size else np.empty((0, count))
    target = None
    if out is not None:  # out as (parameter set, series, bar), where that is a view of it
        by_set = view_as(out, (sets,) + array.shape)
        if by_set is not None:
            target = view_as(np.moveaxis(by_set, along + 1, -1), (sets,) + rows.shape)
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
        return filter_one(call, values, skip).astype(result_dtype, copy=False)
    if out.dtype == FLOAT32 and out.flags.c_contiguous and out.flags.aligned and \
            not np.may_share_memory(out, values):
        filter_one(call, values, skip, out)  # straight into out
    else:
        out[...] = filter_one(call, values, skip)
    return cast("NDArray[Any]", out)


def _frame(pandas: Any, job: Job, data: Any, axis: Axis, by: Any, skips: Sequence[int], workers: int,
           result_dtype: np.dtype[Any], out: Optional[NDArray[Any]]) -> Any:
    """A DataFrame: each column one series down the index, or with axis=1
    each row one series along the columns; the same index and columns back."""
    across = check_pandas_axis(axis, "DataFrame")
    turned = _warn_if_turned(pandas, data, axis, by)
    sets = len(job.params)
    height, width = data.shape
    if out is not None:
        check_out(out, (height, sets * width))
    rows = _frame_rows(pandas, data)
    if across:
        rows = rows.T
    elif by is None and not turned:
        warn_if_all_warm_up(height, width, min(job.lookbacks),
                            f"the DataFrame has {height} rows and {width} columns; it is filtered down its "
                            "index, each column one series (pass axis=1 for a series in each row)")
    # (Splitting out's columns into parameter set and column is always a view.)
    target = None if out is None or across else out.T.reshape((sets,) + rows.shape)
    result = _rows_or_groups(pandas, job, rows, data.columns if across else data.index, by, skips, workers,
                             result_dtype, target, axis is None)
    if out is not None:
        if across:
            out.reshape(height, sets, width)[...] = result.transpose(1, 0, 2)
        values = out
    elif across:
        values = result.transpose(1, 0, 2).reshape(height, sets * width)
    else:
        values = result.reshape(sets * width, height).T
    if not job.sweep_names:
        return pandas.DataFrame(values, index=data.index, columns=data.columns, copy=False)
    return _sweep_frame(pandas, job, values, data.index, data.columns)


def _rows_or_groups(pandas: Any, job: Job, rows: NDArray[Any], bars: Any, by: Any, skips: Sequence[int],
                    workers: int, result_dtype: np.dtype[Any], target: Optional[NDArray[Any]] = None,
                    check_dates: bool = False) -> NDArray[Any]:
    """rows (series, bars) filtered as rows or by groups; `bars` the pandas
    labels of the bars (a keyed Series of keys must have them), or None;
    with check_dates, a warning where a group's dates go back."""
    if by is None:
        return filter_rows(job, rows, skips, workers, result_dtype, target)
    if pandas is not None and isinstance(by, pandas.Series) and bars is not None and not by.index.equals(bars):
        raise ValueError("by must have the data's index (pass by.to_numpy() to take its keys by position)")
    codes, groups = group_codes(pandas, by, rows.shape[1])
    if check_dates and _is_dates(pandas, bars) and not bars.is_monotonic_increasing:
        # Each group's dates must increase: rows of one group next to each other show where they do not.
        times = bars.asi8
        same = codes[1:] == codes[:-1]
        if np.any((times[1:] < times[:-1]) & same & (codes[1:] >= 0)):
            warnings.warn("the index of dates goes back within a group, and each group is filtered in row "
                          "order, the first row first: sort the table by date (.sort_index(), or by symbol and "
                          "date) to filter each group from its earliest date, or pass axis=0 to filter the rows "
                          "in their order without this warning", UserWarning,
                          stacklevel=caller_level())
    return filter_groups(job, rows, codes, groups, skips, workers, result_dtype, target)


def _frame_rows(pandas: Any, frame: Any) -> NDArray[Any]:
    """A DataFrame's columns as the rows of a 2-D array of a real dtype."""
    count = len(frame.index)
    check_length(count, "the DataFrame")
    if all(isinstance(d, np.dtype) and d.kind in "iuf" for d in frame.dtypes):
        # Plain numpy columns: the frame's own values (a view when it holds
        # one dtype), read row by row of the transpose.
        plain: NDArray[Any] = frame.to_numpy().T
        return plain
    rows = np.empty((frame.shape[1], count), np.float64)
    for position in range(frame.shape[1]):
        rows[position] = series_values(pandas, frame.iloc[:, position], f"column {frame.columns[position]!r}")
    return rows
