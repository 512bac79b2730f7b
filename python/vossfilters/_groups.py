"""Groups of a long table (by=): each group's rows, in their order, filtered
as one series, through the library's grouped runs (VossFiltersRunGrouped)."""
from __future__ import annotations

import ctypes
from typing import Any, List, Optional, Sequence, Tuple

import numpy as np
from numpy.typing import NDArray

from ._arguments import FLOAT32, FLOAT64
from ._calls import CALL_DTYPE, INPUT_FLOAT64, NAN, OUTPUT_FLOAT64, Engine, Job, in_threads, new_result
from ._layouts import address_of, engine_input, engine_output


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
    calls["input"] = (address_of(source) + source.strides[0] * rows + into).astype(np.uintp)
    offsets = (np.int64(target.strides[0]) * np.arange(sets, dtype=np.int64))[:, None, None]
    calls["output"] = (address_of(target) + offsets + target.strides[1] * rows + into).astype(np.uintp)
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

    in_threads(run, [part for part in np.array_split(calls, max(1, min(workers, calls.size))) if part.size], workers)


def _sorted_in_python(job: Job, rows: NDArray[Any], codes: NDArray[np.int32], groups: int, skips: Sequence[int],
                      workers: int, result_dtype: np.dtype[Any]) -> NDArray[Any]:
    """filter_groups for an engine without grouped runs (the batch calls one
    by one): the bars sorted by group in Python, every group's piece of each
    row one call of a batch split among `workers` threads."""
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
    values = np.empty((series, count), FLOAT32)
    values[...] = rows[:, order]
    # The first valid value at or after each bar, and so in each group.
    bars = np.arange(count)
    next_valid = np.where(np.isnan(values), count, bars)
    next_valid = np.minimum.accumulate(next_valid[:, ::-1], axis=1)[:, ::-1]
    begin = np.broadcast_to(bounds[:-1], (series, groups))
    # (An empty group's piece is empty: within its bounds, never before them.)
    first = np.maximum(np.minimum(next_valid[:, np.minimum(bounds[:-1], count - 1)], bounds[1:]), begin) if groups \
        else begin
    output = np.empty((sets, series, count), FLOAT32)
    calls = _fill_calls(job, values, output, first, np.broadcast_to(bounds[1:], (series, groups))).reshape(-1)
    _run_split(job.engine(), calls, workers)
    group_of = np.repeat(np.arange(groups), sizes)
    into_group = bars[keyless:] - bounds[group_of]
    started = first - begin
    for index, skip in enumerate(skips):
        warm = into_group[None, :] < (started + skip)[:, group_of]
        part = output[index]
        part[:, :keyless] = NAN
        part[:, keyless:][warm] = NAN
    result[:, :, order] = output
    return result


_SAMPLE = 1 << 16
_FROM_FIRST_VALID = 1  # VOSSFILTERS_GROUPS_FROM_FIRST_VALID
_WARM_UP_NAN = 2  # VOSSFILTERS_GROUPS_WARM_UP_NAN


class GroupsStruct(ctypes.Structure):
    """A long table as the grouped runs take it (VossFiltersGroups)."""
    _fields_ = [("rows", ctypes.c_int64), ("codes", ctypes.c_void_p), ("groups", ctypes.c_int32),
                ("firstGroup", ctypes.c_int32), ("endGroup", ctypes.c_int32), ("values", ctypes.c_int32),
                ("flags", ctypes.c_int32), ("columns", ctypes.c_int32), ("input", ctypes.c_void_p),
                ("inputRowStride", ctypes.c_ssize_t), ("inputColumnStride", ctypes.c_ssize_t),
                ("output", ctypes.c_void_p), ("outputRowStride", ctypes.c_ssize_t),
                ("outputColumnStride", ctypes.c_ssize_t), ("outputSettingStride", ctypes.c_ssize_t)]


def _group_ranges(codes: NDArray[np.int32], groups: int, workers: int) -> List[Tuple[int, int]]:
    """groups split into up to `workers` contiguous ranges of about equal
    numbers of rows (counted on an even sample of the rows, at most about
    _SAMPLE of them: counting them all would cost a good part of the work)."""
    if workers <= 1 or groups <= 1:
        return [(0, groups)]
    sample = codes[::max(1, codes.size // _SAMPLE)]
    rows = np.cumsum(np.bincount(sample + 1, minlength=groups + 1)[1:])
    shares = np.searchsorted(rows, rows[-1] * np.arange(1, workers) / workers, side="right")
    bounds = sorted({0, groups, *(int(bound) for bound in shares)})
    return [(first, end) for first, end in zip(bounds, bounds[1:]) if end > first]


def _shares(codes: NDArray[np.int32], groups: int, workers: int) -> List[Tuple[int, int, int, int]]:
    """What each of up to `workers` calls takes, as (first row, end row,
    first group, end group): codes in order (a table sorted by group) are
    cut at group bounds into slices of about equal size, each a table of its
    own whose codes only its call reads; any other table is shared out by
    ranges of groups, each call over all the rows."""
    count = codes.size
    if workers <= 1 or groups <= 1 or count < 2:
        return [(0, count, 0, groups)]
    if bool(np.all(codes[1:] >= codes[:-1])):
        cuts = np.searchsorted(codes, codes[[count * k // workers for k in range(1, workers)]], side="left")
        bounds = sorted({0, count, *(int(cut) for cut in cuts)})
        return [(first, end, 0, groups) for first, end in zip(bounds, bounds[1:]) if end > first]
    return [(0, count, first, end) for first, end in _group_ranges(codes, groups, workers)]


def filter_groups(job: Job, rows: NDArray[Any], codes: NDArray[np.int32], groups: int, skips: Sequence[int],
                  workers: int, result_dtype: np.dtype[Any], target: Optional[NDArray[Any]] = None) -> NDArray[Any]:
    """Each row of `rows` (series, bars) split by group code: every group is
    its own series, its bars in the order they come. A bar without a key
    (code -1) gives NaN. `workers` threads share out the groups, each its
    whole groups (_shares). Returns `target` (parameter set, series, bar),
    written, or a new array of result_dtype."""
    series, count = rows.shape
    engine = job.engine()
    if not engine.grouped:
        result = _sorted_in_python(job, rows, codes, groups, skips, workers, result_dtype)
        if target is None:
            return result
        target[...] = result
        return target
    result = new_result(job, rows, result_dtype) if target is None else target
    if series == 0 or count == 0:
        return result
    output = engine_output(engine, result)
    source = engine_input(engine, rows)
    sets = len(job.params)
    if np.may_share_memory(source, output):
        source = source.copy(order="K")  # in place, or overlapping: the groups read a copy
    codes = np.ascontiguousarray(codes, np.int32)
    periods = np.array([period for period, _ in job.params], np.int32)
    predicts = np.array([predict for _, predict in job.params], np.int32)
    in_size, out_size = source.dtype.itemsize, output.dtype.itemsize

    values = (INPUT_FLOAT64 if source.dtype == FLOAT64 else 0) | (OUTPUT_FLOAT64 if output.dtype == FLOAT64 else 0)
    flags = _FROM_FIRST_VALID | (_WARM_UP_NAN if any(skips) else 0)

    def run(mine: Sequence[Tuple[int, int, int, int]]) -> None:
        for first_row, end_row, first, end in mine:
            table = GroupsStruct(
                end_row - first_row, codes.ctypes.data + 4 * first_row, groups, first, end, values, flags, series,
                address_of(source) + first_row * source.strides[1], source.strides[1] // in_size,
                source.strides[0] // in_size,
                address_of(output) + first_row * output.strides[2], output.strides[2] // out_size,
                output.strides[1] // out_size, output.strides[0] // out_size)
            engine.run_grouped(ctypes.addressof(table), job.kind, periods.ctypes.data, predicts.ctypes.data, sets)

    in_threads(run, _shares(codes, groups, workers), workers)
    if output is not result:
        result[...] = output
    return result
