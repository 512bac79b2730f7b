"""The filters as polars expressions, for ``select``, ``with_columns`` and
``over``:

    import polars as pl
    import vossfilters.polars as vfp

    frame.with_columns(vfp.voss(pl.col("close"), 20, 1).alias("voss"))
    frame.with_columns(vfp.wide_band_pass(pl.col("close"), 20).over("symbol"))

Each helper maps the expression's whole column (or, under ``over``, each
group's rows in their order) through the package's function, so the values
are those of ``vossfilters.voss`` on that series, bit for bit, with nulls
where it gives NaN. A filter runs along a series: it is not elementwise, so
the frame's row order is the series' order (sort by time first).

Needs polars; importing this module without it raises ImportError.
"""
from __future__ import annotations

from typing import Any, Callable

import numpy as np
from numpy.typing import DTypeLike

from ._interop import check_scalar, require
from ._library import WarmUp

pl = require("polars", "vossfilters.polars")

__all__ = ["voss", "wide_band_pass"]


def _output_type(dtype: DTypeLike) -> Any:
    return pl.Float32 if np.dtype(dtype) == np.float32 else pl.Float64


def _mapped(expression: Any, function: Callable[[Any], Any], dtype: DTypeLike) -> Any:
    if isinstance(expression, str):
        expression = pl.col(expression)
    return expression.map_batches(function, return_dtype=_output_type(dtype))


def wide_band_pass(expression: Any, period: int, *, warm_up: WarmUp = "nan", dtype: DTypeLike = np.float64) -> Any:
    """``vossfilters.wide_band_pass`` of the series `expression` gives (a
    polars expression or a column name), as an expression."""
    from . import library
    filters = library()
    check_scalar(period, "period")  # the arguments' errors now, not when the frame is collected
    filters.wide_band_pass(np.empty(0), period, warm_up=warm_up, dtype=dtype)

    def function(series: Any) -> Any:
        return filters.wide_band_pass(series, period, warm_up=warm_up, dtype=dtype)
    return _mapped(expression, function, dtype)


def voss(expression: Any, period: int, predict: int, *, warm_up: WarmUp = "nan", dtype: DTypeLike = np.float64) -> Any:
    """``vossfilters.voss`` of the series `expression` gives, as an
    expression."""
    from . import library
    filters = library()
    check_scalar(period, "period")
    check_scalar(predict, "predict")
    filters.voss(np.empty(0), period, predict, warm_up=warm_up, dtype=dtype)

    def function(series: Any) -> Any:
        return filters.voss(series, period, predict, warm_up=warm_up, dtype=dtype)
    return _mapped(expression, function, dtype)
