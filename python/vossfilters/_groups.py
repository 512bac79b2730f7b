"""Groups of a long table (by=): the keys as codes, and each group's rows,
in their order, filtered as one series."""
from __future__ import annotations

from typing import Any, Sequence, Tuple

import numpy as np
from numpy.typing import NDArray

from ._arguments import FLOAT32
from ._calls import CALL_DTYPE, NAN, Engine, Job, in_threads
from ._layouts import address_of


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
    values = np.empty((series, count), FLOAT32)
    values[...] = rows[:, order]
    # The first valid value at or after each bar, and so in each group.
    bars = np.arange(count)
    next_valid = np.where(np.isnan(values), count, bars)
    next_valid = np.minimum.accumulate(next_valid[:, ::-1], axis=1)[:, ::-1]
    begin = np.broadcast_to(bounds[:-1], (series, groups))
    first = np.minimum(next_valid[:, np.minimum(bounds[:-1], count - 1)], bounds[1:]) if groups else begin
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
