"""The filters as polars expressions, for ``select``, ``with_columns``,
``over`` and ``group_by().agg``:

    import polars as pl
    import vossfilters.polars as vfp

    frame.with_columns(vfp.voss(pl.col("close"), 20, 1).alias("voss"))
    frame.with_columns(vfp.wide_band_pass(pl.col("close"), 20).over("symbol"))
    frame.with_columns(vfp.voss(pl.col("close"), 20, 1, by="symbol"))

Each expression filters the expression's whole column (under ``over``, each
group's rows in their order; with ``by=``, each group of the keys' rows),
so the values are those of ``vossfilters.voss`` on that series, bit for
bit, with nulls where it gives NaN. A filter runs along a series: it is not
elementwise, so the frame's row order is the series' order (sort by time
first).

With the plugin package ``vossfilters-polars`` installed (and a polars it
supports), polars runs the expressions natively, in parallel, with no
Python per group; ``by=`` needs it. Without it, the expressions map each
column or group through the package's functions in Python.

Needs polars; importing this module without it raises ImportError.
"""
from __future__ import annotations

import re
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import DTypeLike

from ._arguments import check_period, check_predict
from ._interop import check_scalar, require
from ._library import WarmUp

pl = require("polars", "vossfilters.polars")

__all__ = ["voss", "wide_band_pass", "plugin_path"]

Keys = Union[str, Any, Sequence[Any], None]

_INSTALL_PLUGIN = ("pip install ./rust/vossfilters-polars from a clone of vossfilters, or the "
                   "vossfilters_polars wheel")


def _version(text: str) -> Tuple[int, ...]:
    return tuple(int(part) for part in re.findall(r"\d+", text)[:3])


_PLUGIN: Dict[str, Any] = {}


def plugin_path() -> Optional[str]:
    """The folder of the polars plugin that the expressions run on, or None
    where it is not installed or this polars is older than it supports."""
    if "path" not in _PLUGIN:
        _PLUGIN["path"], _PLUGIN["why"] = _find_plugin()
    path: Optional[str] = _PLUGIN["path"]
    return path


def _find_plugin() -> Tuple[Optional[str], str]:
    try:
        import vossfilters_polars
    except ImportError:
        return None, f"the polars plugin is not installed ({_INSTALL_PLUGIN})"
    oldest = tuple(vossfilters_polars.OLDEST_POLARS)
    if _version(pl.__version__) < oldest:
        return None, (f"the polars plugin needs polars {'.'.join(map(str, oldest))} or later, and this is polars "
                      f"{pl.__version__} (pip install -U polars)")
    return str(vossfilters_polars.PLUGIN_PATH), ""


def _key(key: Any) -> Any:
    if isinstance(key, str):
        return pl.col(key)
    if isinstance(key, pl.Series):
        return pl.lit(key)
    if isinstance(key, pl.Expr):
        return key
    raise TypeError(f"by must be a column name, an expression or a Series, or a list of them; got "
                    f"{type(key).__name__}")


def _columns(keys: Keys) -> List[Any]:
    """The key columns of `by` as expressions."""
    if isinstance(keys, (list, tuple)):
        if not keys:
            raise TypeError("by must be a column name, an expression or a Series, or a list of them; got an "
                            "empty list")
        return [_key(key) for key in keys]
    return [_key(keys)]


def _output_type(dtype: DTypeLike) -> Any:
    return pl.Float32 if np.dtype(dtype) == np.float32 else pl.Float64


def _float32(dtype: DTypeLike) -> bool:
    if dtype is None:
        return False
    result = np.dtype(dtype)
    if result != np.float64 and result != np.float32:
        raise ValueError(f"dtype must be float64 or float32, got {result}")
    return bool(result == np.float32)


def _expression(expression: Any, kind: str, period: int, predict: int, warm_up: WarmUp,
                dtype: DTypeLike, by: Keys, mapped: Callable[[Any], Any]) -> Any:
    if warm_up not in ("nan", "zero"):
        raise ValueError(f"warm_up must be 'nan' or 'zero', got {warm_up!r}")
    float32 = _float32(dtype)
    if isinstance(expression, str):
        expression = pl.col(expression)
    elif isinstance(expression, pl.Series):
        # A Series' type is known now: refused here rather than when the
        # frame is collected (a column's type is known only then).
        if not (expression.dtype.is_numeric() and expression.dtype != pl.Decimal) and expression.dtype != pl.Null:
            raise TypeError(f"the filters take Float32, Float64 and integer values, got a Series of "
                            f"{expression.dtype} (cast it first, e.g. .cast(pl.Float64))")
        expression = pl.lit(expression)
    path = plugin_path()
    if path is None:
        if by is not None:
            raise ImportError(f"by= runs on the polars plugin: {_PLUGIN['why']}")
        return expression.map_batches(mapped, return_dtype=_output_type(np.float32 if float32 else np.float64))
    from polars.plugins import register_plugin_function
    # The plugin's settings: (period, predict, flags), flags 1 for Voss, 2
    # for the warm-up as null, 4 for Float32 results.
    flags = (kind == "voss") | (warm_up == "nan") << 1 | float32 << 2
    settings: Any = (period, predict, flags)
    keys = [] if by is None else _columns(by)
    return register_plugin_function(plugin_path=path, function_name="filter" if by is None else "filter_by",
                                    args=[expression] + keys, kwargs=settings, is_elementwise=False)


def wide_band_pass(expression: Any, period: int, *, warm_up: WarmUp = "nan", dtype: DTypeLike = np.float64,
                   by: Keys = None) -> Any:
    """``vossfilters.wide_band_pass`` of the series `expression` gives (a
    polars expression or a column name), as an expression; with `by` (a
    column name, an expression, or a list of them), each group of rows of
    equal keys filtered as its own series."""
    check_scalar(period, "period")  # the arguments' errors now, not when the frame is collected
    period = check_period(period)

    def mapped(series: Any) -> Any:
        from . import library
        return library().wide_band_pass(series, period, warm_up=warm_up, dtype=dtype)
    return _expression(expression, "wide_band_pass", period, 0, warm_up, dtype, by, mapped)


def voss(expression: Any, period: int, predict: int, *, warm_up: WarmUp = "nan", dtype: DTypeLike = np.float64,
         by: Keys = None) -> Any:
    """``vossfilters.voss`` of the series `expression` gives, as an
    expression; `by` as for ``wide_band_pass``."""
    check_scalar(period, "period")
    check_scalar(predict, "predict")
    period, predict = check_period(period), check_predict(predict)

    def mapped(series: Any) -> Any:
        from . import library
        return library().voss(series, period, predict, warm_up=warm_up, dtype=dtype)
    return _expression(expression, "voss", period, predict, warm_up, dtype, by, mapped)
