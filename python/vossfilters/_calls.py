"""The calls into the engine: one series through its batch call, and many
series (rows of float32 or float64 in any strides the engine takes) through
the stream library's engine, each series from its first valid value, shared
out among threads; the Job that says which filter and parameter sets."""
from __future__ import annotations

import ctypes
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Callable, List, Optional, Protocol, Sequence, Tuple

import numpy as np
from numpy.typing import NDArray

from ._arguments import FLOAT32, FLOAT64
from ._layouts import address, address_of, element_strides, engine_input, engine_output, first_valid

Call = Callable[[int, int, int], None]

NAN = np.float32("nan")


def filter_one(call: Call, values: NDArray[Any], skip: int, output: Optional[NDArray[Any]] = None) -> NDArray[Any]:
    """One contiguous float32 series through `call`, NaN before its first
    valid value and over the `skip` values from there on; into `output`
    (contiguous float32, apart from values) where given."""
    count = values.shape[0]
    if output is None:
        output = np.empty(count, FLOAT32)
    if count == 0:
        return output
    start = 0
    first = values[0]
    if first != first:  # leading NaN: start at the first valid value
        valid = np.flatnonzero(values == values)
        start = int(valid[0]) if valid.size else count
    if start < count:
        call(address(values) + 4 * start, count - start, address(output) + 4 * start)
    if start + skip:
        output[:start + skip] = NAN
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
    #: Whether run_grouped is there; without it, groups are sorted in Python.
    grouped: bool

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

    def run_grouped(self, table: int, kind: int, periods: int, predicts: int, settings: int) -> None:
        """The groups of a long table (a VossFiltersGroups at `table`), for
        `settings` parameter sets (int32 arrays at periods and predicts)."""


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


INPUT_FLOAT64 = 1  # VOSSFILTERS_INPUT_FLOAT64
OUTPUT_FLOAT64 = 2  # VOSSFILTERS_OUTPUT_FLOAT64
# Threads split the series into ranges of whole groups of _ALIGN series: a
# group of lanes, and for time-major arrays whole cache lines of each row,
# so that no two threads write one line.
_ALIGN = 8


def ranges(series: int, parts: int) -> List[Tuple[int, int]]:
    """series split into up to `parts` contiguous ranges of about equal size."""
    parts = max(1, min(parts, series))
    step = _ALIGN if series >= _ALIGN * parts else 1
    units = -(-series // step)
    bounds = [min(series, step * (units * k // parts)) for k in range(parts + 1)]
    return [(first, end) for first, end in zip(bounds, bounds[1:]) if end > first]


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
    calls["input"] = (address_of(rows) + np.int64(rows.strides[0]) * each +
                      np.int64(rows.strides[1]) * into).astype(np.uintp)
    first_set = sets.start or 0
    set_offsets = np.int64(target.strides[0]) * np.arange(first_set, first_set + len(params), dtype=np.int64)
    calls["output"] = (address_of(target) + set_offsets[:, None] + np.int64(target.strides[1]) * each +
                       np.int64(target.strides[2]) * into).astype(np.uintp)
    calls["kind"] = job.kind
    calls["period"] = np.array([p for p, _ in params], np.int32)[:, None]
    calls["predict"] = np.array([q for _, q in params], np.int32)[:, None]
    calls["count"] = rows.shape[1] - starts
    calls["values"] = values
    return calls.reshape(-1)


def filter_direct(job: Job, engine: Engine, rows: NDArray[Any], target: NDArray[Any], skips: Sequence[int],
                  workers: int) -> None:
    """rows (series, bars) of float32 or float64 into target (parameter set,
    series, bars) of either, read and written where they are, on up to
    `workers` threads that each take a contiguous range of series. target
    may be rows itself: the results are those of a separate output all the
    same (each thread reads a copy of its own series)."""
    series, count = rows.shape
    sets = len(job.params)
    aliased = sets == 1 and rows.dtype == target.dtype and rows.strides == target.strides[1:] and \
        address_of(rows) == address_of(target)
    if series >= workers or sets == 1:
        tasks = [(slice(0, sets), first, end) for first, end in ranges(series, workers)]
    else:  # few series, many parameter sets: the sets shared out
        tasks = [(slice(first, end), 0, series) for first, end in ranges(sets, workers)]
    if not aliased and np.may_share_memory(rows, target):
        rows = rows.copy(order="K")  # overlapping otherwise: all read from a copy
    if sets > 1 and series < _ALIGN and rows.strides[1] != rows.itemsize and target.strides[2] == target.itemsize:
        # A sweep of a few strided series (a frame's column): their rows
        # copied once, so that all the sets run side by side as calls.
        rows = np.ascontiguousarray(rows)
    starts = first_valid(rows)
    late = np.flatnonzero(starts)
    values = (INPUT_FLOAT64 if rows.dtype == FLOAT64 else 0) | (OUTPUT_FLOAT64 if target.dtype == FLOAT64 else 0)
    source_strides, target_strides = element_strides(rows), element_strides(target)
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
            strides = element_strides(part)
            assert strides is not None
            source = address_of(part)
            mine_late = [(row, int(part_starts[row])) for row in np.flatnonzero(part_starts).tolist()]
            for index in range(set_range.start, set_range.stop):
                period, predict = job.params[index]
                out = address_of(target[index, first:end])
                engine.run_strided_typed(values, job.kind, period, predict, count, end - first, source,
                                         strides[1], strides[0], out, target_strides[2], target_strides[1])
                for row, start in mine_late:
                    if start < count:
                        engine.run_strided_typed(
                            values, job.kind, period, predict, count - start, 1,
                            source + in_size * (strides[0] * row + strides[1] * start), strides[1], 0,
                            out + out_size * (target_strides[1] * row + target_strides[2] * start),
                            target_strides[2], 0)

    in_threads(run, tasks, workers)
    for index, skip in enumerate(skips):
        if skip:
            target[index, :, :skip] = NAN
        for row in late.tolist():
            target[index, row, :int(starts[row]) + skip] = NAN


def in_threads(run: Callable[[Sequence[Any]], None], parts: Sequence[Any], workers: int) -> None:
    """run(share) for `workers` round-robin shares of parts, on threads."""
    threads = min(workers, len(parts))
    if threads <= 1:
        run(parts)
        return
    with ThreadPoolExecutor(max_workers=threads, thread_name_prefix="vossfilters") as pool:
        for _ in pool.map(run, [parts[k::threads] for k in range(threads)]):
            pass


def new_result(job: Job, rows: NDArray[Any], result_dtype: np.dtype[Any]) -> NDArray[Any]:
    """A new (parameter set, series, bar) array for the results of rows
    (series, bars): bars outermost where those of rows are."""
    series, count = rows.shape
    sets = len(job.params)
    if series > 1 and abs(rows.strides[0]) < abs(rows.strides[1]):  # bars outermost: the result too
        turned: NDArray[Any] = np.empty((sets, count, series), result_dtype).transpose(0, 2, 1)
        return turned
    return np.empty((sets, series, count), result_dtype)


def filter_rows(job: Job, rows: NDArray[Any], skips: Sequence[int], workers: int,
                result_dtype: np.dtype[Any], target: Optional[NDArray[Any]] = None) -> NDArray[Any]:
    """Each row of a 2-D array of real values (any dtype and strides) as one
    series, for every parameter set of `job`, on up to `workers` threads,
    each on a range of rows. Rows the engine takes go to it where they are,
    others are converted once (engine_input); so are results. Returns
    `target` (parameter set, row, bar), written, or without one a new array
    of result_dtype whose bars are outermost where those of rows are."""
    series, count = rows.shape
    result = new_result(job, rows, result_dtype) if target is None else target
    if series == 0 or count == 0:
        return result
    engine = job.engine()
    output = engine_output(engine, result)
    filter_direct(job, engine, engine_input(engine, rows), output, skips, workers)
    if output is not result:
        result[...] = output
    return result
