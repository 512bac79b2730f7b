"""The filters on numpy arrays and pandas objects: a Series, a DataFrame's
columns, an array's lanes along an axis, a sweep of parameters and the groups
of a long table, each as rows of series for the engine (_calls), with the
result back in the caller's shape, index and columns, or in out=."""
from __future__ import annotations

import sys
from typing import Any, Optional, Sequence, cast

import numpy as np
from numpy.typing import NDArray

from ._arguments import (FLOAT32, Axis, axis_of_array, check_length, check_pandas_axis, options, real_array,
                         real_values, series_values, warn_if_all_warm_up)
from ._calls import Call, Job, filter_one, filter_rows
from ._groups import filter_groups, group_codes
from ._layouts import check_out, view_as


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
    keep_zeros, workers, result_dtype = options(warm_up, workers, dtype, out)
    skips = [0 if keep_zeros else lookback for lookback in job.lookbacks]
    sweep = bool(job.sweep_names)
    sets = len(job.params)
    pandas = sys.modules.get("pandas")
    if pandas is not None and not isinstance(data, np.ndarray):
        if isinstance(data, pandas.Series):
            check_pandas_axis(axis, "Series")
            count = len(data)
            if out is not None:
                check_out(out, (count, sets) if sweep else (count,))
            if by is None and not sweep:
                values = np.ascontiguousarray(series_values(pandas, data, "series"), FLOAT32)
                output = _one(job.calls[0], values, skips[0], result_dtype, out)
                return pandas.Series(output, index=data.index, name=data.name, copy=False)
            rows = series_values(pandas, data, "series")[None, :]
            target = None if out is None else out[None, None, :] if not sweep else out.T[:, None, :]
            result = _rows_or_groups(pandas, job, rows, data, by, skips, workers, result_dtype, target)
            if not sweep:
                return pandas.Series(result[0, 0], index=data.index, name=data.name, copy=False)
            return _sweep_frame(pandas, job, result, data.index, None, out)
        if isinstance(data, pandas.DataFrame):
            check_pandas_axis(axis, "DataFrame")
            if out is not None:
                check_out(out, (data.shape[0], sets * data.shape[1]))
            rows = _frame_rows(pandas, data)
            if by is None:
                warn_if_all_warm_up(rows.shape[1], rows.shape[0], min(job.lookbacks),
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
