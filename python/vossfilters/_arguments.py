"""What the filter functions are given, checked: periods and predicts (and
the lookbacks they make), warm_up, workers, dtype and out's dtype, axes, and
the input values as numpy arrays of a real dtype (pandas Series and their
nullable dtypes too)."""
from __future__ import annotations

import operator
import sys
import warnings
from typing import Any, Callable, List, Tuple, Union, cast

import numpy as np
from numpy.typing import NDArray

from ._checks import INT32_MAX, int32

try:
    from numpy.exceptions import AxisError
except ImportError:  # numpy before 1.25
    from numpy import AxisError  # type: ignore[attr-defined, no-redef, unused-ignore]

#: Values the band-pass holds at zero before its recursion starts.
BAND_PASS_WARM_UP = 5

Axis = Union[int, str, None]

FLOAT32 = np.dtype(np.float32)
FLOAT64 = np.dtype(np.float64)
_NAN_VALUE = float("nan")


_RAW_CALLS = "Library.raw_wide_band_pass and Library.raw_voss give the C functions' own results"


def _at_least(value: Any, name: str, minimum: int, meaning: str, stream: str) -> int:
    try:
        checked = int32(value, name)
    except (TypeError, ValueError) as error:
        if stream:
            raise type(error)(f"{stream}: {error}") from None
        raise
    if checked < minimum:
        if stream:  # a stream has no raw form: say which stream refused it
            raise ValueError(f"{stream}: {name} must be {minimum} or more ({meaning}), got {checked}")
        raise ValueError(
            f"{name} must be {minimum} or more ({meaning}), got {checked}; {_RAW_CALLS} for any {name}")
    return checked


def check_period(value: Any, stream: str = "") -> int:
    """`value` as a period of the filters; `stream` names the stream class
    that asks, for its messages."""
    return _at_least(value, "period", 2, "the cycle length, in bars, at the centre of the pass band", stream)


def check_predict(value: Any, stream: str = "") -> int:
    return _at_least(value, "predict", 0, "bars of lead; the predictor's order is 3 * predict", stream)


def wide_band_pass_lookback(period: int) -> int:
    """How many values the band-pass needs before its first valid output: the
    output at positions 0 to lookback - 1 (counted from the first value that
    is not NaN) is warm-up."""
    check_period(period)
    return BAND_PASS_WARM_UP


def voss_lookback(period: int, predict: int) -> int:
    """How many values the Voss predictor needs before its first valid
    output: 3 * predict + 5."""
    check_period(period)
    return 3 * check_predict(predict) + BAND_PASS_WARM_UP


def options(warm_up: str, workers: Any, dtype: Any, out: Any = None) -> Tuple[bool, int, np.dtype[Any]]:
    if warm_up == "nan" and workers.__class__ is int and workers == 1 and out is None and \
            (dtype is None or dtype is np.float64):
        return False, 1, FLOAT64  # the defaults, quickly
    if warm_up not in ("nan", "zero"):
        raise ValueError(f"warm_up must be 'nan' or 'zero', got {warm_up!r}")
    if isinstance(workers, (bool, np.bool_)):
        raise TypeError("workers must be an integer, not a bool")
    try:
        workers = operator.index(workers)
    except TypeError:
        raise TypeError(f"workers must be an integer, got {type(workers).__name__}") from None
    if workers < 1:
        raise ValueError(f"workers must be 1 or more, got {workers}")
    if out is not None:
        return warm_up == "zero", workers, _out_dtype(out, dtype)
    result = np.dtype(dtype)
    if result != FLOAT64 and result != FLOAT32:
        raise ValueError(f"dtype must be float64 or float32, got {result}")
    return warm_up == "zero", workers, result


def _out_dtype(out: Any, dtype: Any) -> np.dtype[Any]:
    """The dtype of the results written to `out`, which must be a writable
    numpy array of float32 or float64 (in either byte order); dtype, where
    given, must be the same."""
    if not isinstance(out, np.ndarray):
        raise TypeError(f"out must be a numpy array, or a pandas DataFrame or Series of float64 or float32 "
                        f"columns, got {type(out).__name__}")
    kind: np.dtype[Any] = out.dtype
    if kind.kind != "f" or kind.itemsize not in (4, 8):
        raise TypeError(f"out must be an array of float64 or float32, got dtype {kind}")
    if not out.flags.writeable:
        raise ValueError("out is read-only: pass a writable array (pandas 3 gives read-only views from "
                         ".to_numpy() and .values: pass the DataFrame or Series itself as out=)")
    if dtype is not None and np.dtype(dtype) != kind.newbyteorder("="):
        raise ValueError(f"dtype {np.dtype(dtype)} and out of dtype {kind} disagree: give one of them")
    return kind


def _not_real(what: str, dtype: Any) -> TypeError:
    hint = ""
    if getattr(dtype, "kind", None) == "O" or str(dtype) in ("object", "string", "str"):
        hint = " (convert it first, e.g. pandas.to_numeric(...) or .astype(float))"
    return TypeError(f"{what} must hold real numbers, got dtype {dtype}{hint}")


def real_array(data: Any, what: str) -> NDArray[Any]:
    if data is None:
        raise TypeError(f"{what} must be an array or a sequence of real numbers, got None")
    if isinstance(data, (str, bytes)):
        raise TypeError(f"{what} must hold real numbers, got {type(data).__name__}")
    array = np.asarray(data)
    if array.dtype.kind not in "iuf":
        raise _not_real(what, array.dtype)
    return array


def real_value(value: Any) -> float:
    """One input value as a float; None (and pandas NA) as NaN."""
    if value is None:
        return _NAN_VALUE
    if isinstance(value, (bool, np.bool_, str, bytes)):
        raise TypeError(f"value must be a real number, got {type(value).__name__}")
    try:
        return float(value)
    except TypeError:
        if value.__class__.__name__ in ("NAType", "NaTType"):
            return _NAN_VALUE
        raise TypeError(f"value must be a real number, got {type(value).__name__}") from None


def real_values(data: Any, what: str, none_is_missing: bool = False) -> NDArray[Any]:
    """Input values as a numpy array of a real dtype, as the filter functions
    take them: numpy arrays and sequences of real numbers, pandas Series and
    arrays of any real dtype (nullable ones too, NA as NaN). With
    `none_is_missing`, a sequence may also hold None and pandas NA, as NaN."""
    pandas = sys.modules.get("pandas")
    if pandas is not None and not isinstance(data, np.ndarray):
        if isinstance(data, pandas.api.extensions.ExtensionArray):
            data = pandas.Series(data, copy=False)
        if isinstance(data, pandas.Series):
            return series_values(pandas, data, what)
    if none_is_missing and data is not None and not isinstance(data, (np.ndarray, str, bytes)):
        array = np.asarray(data)
        if array.dtype.kind == "O":
            return np.array([real_value(value) for value in array.ravel().tolist()]).reshape(array.shape)
        return real_array(array, what)
    return real_array(data, what)


def check_length(length: int, what: str) -> None:
    if length > INT32_MAX:
        raise ValueError(f"{what} has {length} values; at most {INT32_MAX} fit one call of the library")


def series_values(pandas: Any, series: Any, what: str) -> NDArray[Any]:
    """A pandas Series as a one-dimensional numpy array of a real dtype, NA as
    NaN; a view of the Series' own data where it already is one."""
    dtype = series.dtype
    if isinstance(dtype, np.dtype) and dtype.kind in "iuf":  # the common case, quickly
        check_length(len(series), what)
        plain: NDArray[Any] = series.to_numpy()
        return plain
    types = pandas.api.types
    if types.is_bool_dtype(dtype) or types.is_complex_dtype(dtype) or not types.is_numeric_dtype(dtype):
        raise _not_real(what, dtype)
    check_length(len(series), what)
    values: NDArray[Any]
    if isinstance(dtype, np.dtype):
        values = series.to_numpy()
    else:  # nullable and other extension dtypes: NA becomes NaN
        values = series.to_numpy(dtype=np.float64, na_value=np.nan)
    if values.dtype.kind not in "iuf":
        raise _not_real(what, dtype)
    return cast("NDArray[Any]", values)


def parameter_values(value: Any, check: Callable[[Any], int], name: str) -> Tuple[List[int], bool]:
    """A scalar or a one-dimensional sequence of parameter values, checked:
    (values, whether a sequence was given)."""
    if value.__class__ is int:
        return [check(value)], False
    if isinstance(value, (str, bytes)) or np.ndim(value) == 0:
        return [check(value)], False
    if np.ndim(value) != 1:
        raise TypeError(f"{name} must be an integer or a one-dimensional sequence of integers")
    values = [check(item) for item in value]
    if not values:
        raise ValueError(f"{name} sweep is empty: a sequence of {name} values needs at least one")
    return values, True


def axis_of_array(axis: Axis, ndim: int) -> int:
    if axis is None:
        return ndim - 1
    if isinstance(axis, str) or isinstance(axis, (bool, np.bool_)):
        raise TypeError(f"axis must be an integer for an array, got {axis!r}")
    try:
        number = operator.index(axis)
    except TypeError:
        raise TypeError(f"axis must be an integer, got {type(axis).__name__}") from None
    if not -ndim <= number < ndim:
        raise AxisError(f"axis {number} is out of bounds for an array of dimension {ndim}")
    return number % ndim


def check_pandas_axis(axis: Axis, kind: str) -> bool:
    """Whether a Series or DataFrame is filtered across (axis=1 or
    "columns": each row of a DataFrame one series) rather than down its
    index (None, 0, "index", "rows"; -1 for a Series too)."""
    if axis is None or (isinstance(axis, str) and axis in ("index", "rows")):
        return False
    if kind == "DataFrame" and isinstance(axis, str) and axis == "columns":
        return True
    if not isinstance(axis, (bool, np.bool_)) and not isinstance(axis, str):
        try:
            number = operator.index(axis)
        except TypeError:
            pass
        else:
            if number == 0 or (number == -1 and kind == "Series"):
                return False
            if number == 1 and kind == "DataFrame":
                return True
    if kind == "Series":
        raise AxisError(f"a Series is filtered down its index: axis must be 0 or 'index', got {axis!r}")
    raise AxisError(f"a DataFrame is filtered down its index, one column at a time (axis=0 or 'index'), or "
                    f"along its columns, one row at a time (axis=1 or 'columns'): got axis={axis!r}")


def caller_level() -> int:
    """The stack level of the first caller outside this package, for warnings."""
    frame, level = sys._getframe(1), 1
    while frame is not None and frame.f_globals.get("__name__", "").split(".")[0] == "vossfilters":
        frame, level = frame.f_back, level + 1  # type: ignore[assignment]
    return level


def warn_if_all_warm_up(count: int, longest_other: int, lookback: int, hint: str) -> None:
    """A mistake that would otherwise pass unseen: every series too short
    for a single value past its warm-up while the data is long the other way."""
    if count <= lookback < longest_other:
        warnings.warn(f"every series is {count} values long, no longer than the warm-up ({lookback}), so every "
                      f"value returned is warm-up; {hint}", UserWarning, stacklevel=caller_level())
