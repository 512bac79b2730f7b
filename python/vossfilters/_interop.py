"""polars and Arrow objects in and out of the filters and streams.

Neither library is needed by the package: an object is recognised by the
module its type comes from, and that library is imported only then (it must
be there, since the object came from it). Any other object that exports the
Arrow C stream interface (``__arrow_c_stream__``) is read through ctypes, so
no pyarrow is needed for it either.

The values for such an object come back as an ArrowValues, which exports
them the same way (any Arrow library takes it: ``pyarrow.chunked_array(r)``,
``polars.Series(r)``) and as numpy (``numpy.asarray(r)``, NaN for null).

Each value the numpy path gives as NaN (missing input before the first value,
warm-up with ``warm_up="nan"``, what a NaN inside the series makes) comes
back as null; the other values are the numpy path's, bit for bit.
"""
from __future__ import annotations

import ctypes
import itertools
import sys
import threading
from typing import Any, Callable, Dict, Iterator, List, Optional, Sequence, Tuple, cast

import numpy as np
from numpy.typing import NDArray

#: The filter on numpy values: an array (1-D, or 2-D with a series per column)
#: and the by= keys (None, or anything by= takes) in, the numpy path's result out.
Compute = Callable[[NDArray[Any], Any], NDArray[Any]]

_INSTALL = {"polars": "pip install polars (or vossfilters[polars])",
            "pyarrow": "pip install pyarrow (or vossfilters[arrow])"}


def _library_of(data: Any) -> Optional[str]:
    root = type(data).__module__.partition(".")[0]
    return root if root in _INSTALL else None


def require(name: str, what: str) -> Any:
    """The module `name` (polars or pyarrow), or an ImportError saying how to
    install it."""
    module = sys.modules.get(name)
    if module is not None:
        return module
    try:
        return __import__(name)
    except ImportError as error:
        raise ImportError(f"{what} needs {name}, which is not installed: {_INSTALL[name]}") from error


_PLAIN = frozenset((np.ndarray, list, tuple))


def is_foreign(data: Any) -> bool:
    """Whether `data` is a polars or Arrow object (or exports the Arrow C
    stream interface) rather than something numpy or pandas takes. Costs
    next to nothing for an ndarray, the common case."""
    kind = type(data)
    if kind in _PLAIN:
        return False
    root = kind.__module__.partition(".")[0]
    if root in _INSTALL:
        return True
    return root != "pandas" and root != "numpy" and hasattr(kind, "__arrow_c_stream__")


# Numeric polars and Arrow types the filters take (bool and decimal are not).
_POLARS_NUMERIC = ("Int8", "Int16", "Int32", "Int64", "UInt8", "UInt16", "UInt32", "UInt64",
                   "Float32", "Float64")


def _polars_numeric(polars: Any, dtype: Any) -> bool:
    return any(dtype == getattr(polars, name, None) for name in _POLARS_NUMERIC)


def _not_real(what: str, dtype: Any) -> TypeError:
    return TypeError(f"{what} must hold real numbers, got dtype {dtype} (cast it first, e.g. "
                     f".cast(pl.Float64))")


def _polars_values(polars: Any, series: Any, what: str) -> NDArray[Any]:
    """A polars Series as numpy, nulls as NaN: its own buffer where it has no
    nulls and one chunk."""
    if not _polars_numeric(polars, series.dtype):
        raise _not_real(what, series.dtype)
    if series.null_count():
        series = series.cast(polars.Float64)
    values: NDArray[Any] = series.to_numpy()
    return values


def _polars_result(polars: Any, name: str, values: NDArray[Any]) -> Any:
    return polars.Series(name, values, nan_to_null=True)


def key_array(keys: Any) -> Tuple[NDArray[Any], Optional[NDArray[np.bool_]]]:
    """A polars or Arrow column of group keys as a numpy array that codes
    them (categoricals and strings as their dictionary codes, others as
    their values), and the rows whose key is null (None: none is)."""
    library = _library_of(keys)
    if library == "polars":
        polars = require("polars", "a polars object")
        if not isinstance(keys, polars.Series):
            raise TypeError(f"by= takes a polars Series of keys, got a polars {type(keys).__name__}")
        if keys.dtype == polars.String:
            keys = keys.cast(polars.Categorical)  # hashed once, in polars
        missing = keys.is_null().to_numpy() if keys.null_count() else None
        physical = keys.to_physical()
        if missing is not None:
            physical = physical.fill_null(0) if physical.dtype.is_numeric() else physical
        return np.asarray(physical.to_numpy()), missing
    if library == "pyarrow":
        pyarrow = require("pyarrow", "an Arrow object")
        if isinstance(keys, pyarrow.ChunkedArray):
            keys = keys.combine_chunks()
        if not isinstance(keys, pyarrow.Array):
            raise TypeError(f"by= takes an Arrow array of keys, got a pyarrow {type(keys).__name__}")
        types = pyarrow.types
        if types.is_string(keys.type) or types.is_large_string(keys.type) or types.is_binary(keys.type):
            keys = keys.dictionary_encode()
        if types.is_dictionary(keys.type):
            missing = np.asarray(keys.is_null().to_numpy(zero_copy_only=False)) if keys.null_count else None
            return np.asarray(keys.indices.fill_null(0).to_numpy(zero_copy_only=False)), missing
        if keys.null_count and (types.is_integer(keys.type) or types.is_boolean(keys.type)):
            keys = keys.cast(pyarrow.float64())  # nulls as NaN
        return np.asarray(keys.to_numpy(zero_copy_only=False)), None
    return read_stream(keys), None


def _polars(polars: Any, data: Any, compute: Compute, by: Any) -> Any:
    if isinstance(data, polars.Series):
        values = _polars_values(polars, data, "series")
        output = compute(values, by)
        return _polars_result(polars, data.name, output)
    if isinstance(data, polars.DataFrame):
        if isinstance(by, str) or (isinstance(by, (list, tuple)) and by and all(isinstance(k, str) for k in by)):
            names = [by] if isinstance(by, str) else list(by)
            by = [data.get_column(name) for name in names]
        else:
            names = []
        columns = [name for name, dtype in data.schema.items()
                   if name not in names and _polars_numeric(polars, dtype)]
        if not columns:
            raise TypeError("the DataFrame has no numeric column to filter")
        table = np.empty((data.height, len(columns)), np.float64, order="F")
        for position, name in enumerate(columns):
            table[:, position] = _polars_values(polars, data.get_column(name), f"column {name!r}")
        output = compute(table, by)
        return polars.DataFrame([_polars_result(polars, name, output[:, k]) for k, name in enumerate(columns)])
    if isinstance(data, polars.LazyFrame):
        raise TypeError("a LazyFrame is filtered through expressions: vossfilters.polars.voss(pl.col(...), ...)")
    raise TypeError(f"cannot filter a {type(data).__name__}: pass a polars Series or DataFrame")


def _arrow_values(pyarrow: Any, data: Any) -> NDArray[Any]:
    kind = data.type
    types = pyarrow.types
    if not (types.is_integer(kind) or types.is_floating(kind)) or types.is_float16(kind):
        raise TypeError(f"series must hold real numbers, got Arrow type {kind}")
    if data.null_count:
        data = data.cast(pyarrow.float64())
    values: NDArray[Any] = data.to_numpy() if isinstance(data, pyarrow.ChunkedArray) else \
        data.to_numpy(zero_copy_only=False)
    return values


def _key_names(by: Any) -> List[str]:
    """The column names that by= gives for a table (a name or a list of
    names), else none."""
    if isinstance(by, str):
        return [by]
    if isinstance(by, (list, tuple)) and by and all(isinstance(key, str) for key in by):
        return list(by)
    return []


def _arrow_numeric(pyarrow: Any, kind: Any) -> bool:
    types = pyarrow.types
    return bool((types.is_integer(kind) or types.is_floating(kind)) and not types.is_float16(kind))


def _arrow_table(pyarrow: Any, data: Any, compute: Compute, by: Any) -> Any:
    """A Table or RecordBatch: each numeric column a series (by= names key
    columns, not filtered; other columns are left out), the same kind back."""
    names = _key_names(by)
    for name in names:
        if name not in data.column_names:
            raise KeyError(f"by= names {name!r}, which is not a column of the table ({data.column_names})")
    if names:
        by = [data.column(name) for name in names]
    columns = [field.name for field in data.schema if field.name not in names and _arrow_numeric(pyarrow, field.type)]
    if not columns:
        found = ", ".join(f"{field.name}: {field.type}" for field in data.schema)
        raise TypeError(f"the Arrow {type(data).__name__} has no numeric column to filter ({found or 'no columns'}); "
                        "integer and floating-point columns are filtered")
    table = np.empty((data.num_rows, len(columns)), np.float64, order="F")
    for position, name in enumerate(columns):
        table[:, position] = _arrow_values(pyarrow, data.column(name))
    output = compute(table, by)
    arrays = [pyarrow.array(output[:, k], from_pandas=True) for k in range(len(columns))]
    kind = pyarrow.Table if isinstance(data, pyarrow.Table) else pyarrow.RecordBatch
    return kind.from_arrays(arrays, names=columns)


def _arrow(pyarrow: Any, data: Any, compute: Compute, by: Any) -> Any:
    if isinstance(data, pyarrow.ChunkedArray):
        values = _arrow_values(pyarrow, data)
        output = compute(values, by)
        return pyarrow.chunked_array([pyarrow.array(output, from_pandas=True)])
    if isinstance(data, pyarrow.Array):
        values = _arrow_values(pyarrow, data)
        output = compute(values, by)
        return pyarrow.array(output, from_pandas=True)
    if isinstance(data, (pyarrow.Table, pyarrow.RecordBatch)):
        return _arrow_table(pyarrow, data, compute, by)
    raise TypeError(f"cannot filter a {type(data).__name__}: pass a pyarrow Array, ChunkedArray, Table or "
                    "RecordBatch")


def check_scalar(value: Any, name: str) -> None:
    """Sweeps (a sequence of periods or predicts) give numpy or pandas
    results with a leading axis or column level; polars and Arrow take one
    value."""
    if not isinstance(value, (int, np.integer, str, bytes)) and np.ndim(value) != 0:
        raise TypeError(f"{name} must be one integer for polars and Arrow data, got {type(value).__name__}; "
                        "sweep through numpy or pandas (e.g. series.to_numpy())")


def convert(data: Any, compute: Compute, by: Any = None) -> Any:
    """`compute` on the numpy values of a polars or Arrow object `data`,
    the result back as the same kind of object (see the module's text)."""
    library = _library_of(data)
    if library == "polars":
        return _polars(require("polars", "a polars object"), data, compute, by)
    if library == "pyarrow":
        return _arrow(require("pyarrow", "an Arrow object"), data, compute, by)
    names, columns = read_stream_columns(data)
    if names is None:
        values = columns[0]
        output = compute(values, by)
        return ArrowValues(output)
    keys = _key_names(by)
    for name in keys:
        if name not in names:
            raise KeyError(f"by= names {name!r}, which is not a numeric column of the Arrow table ({names}): pass "
                           "the keys as an array")
    if keys:
        by = [columns[names.index(name)] for name in keys]
    kept = [k for k, name in enumerate(names) if name not in keys]
    if not kept:
        raise TypeError("the Arrow table has no numeric column to filter besides its by= keys")
    rows = len(columns[0])
    table = np.empty((rows, len(kept)), np.float64, order="F")
    for position, k in enumerate(kept):
        table[:, position] = columns[k]
    output = compute(table, by)
    return ArrowTable([names[k] for k in kept], output)


def values(data: Any, what: str = "values") -> NDArray[Any]:
    """The numpy values of a polars Series, an Arrow array or stream, nulls
    as NaN (for the streams' update_many)."""
    library = _library_of(data)
    if library == "polars":
        polars = require("polars", "a polars object")
        if not isinstance(data, polars.Series):
            raise TypeError(f"{what} must be one series, got a polars {type(data).__name__}")
        return _polars_values(polars, data, what)
    if library == "pyarrow":
        pyarrow = require("pyarrow", "an Arrow object")
        if not isinstance(data, (pyarrow.Array, pyarrow.ChunkedArray)):
            raise TypeError(f"{what} must be one series, got a pyarrow {type(data).__name__}")
        return _arrow_values(pyarrow, data)
    return read_stream(data)


# The Arrow C data and stream interfaces (the ABI every Arrow library shares).

class _Schema(ctypes.Structure):
    pass


_Schema._fields_ = [("format", ctypes.c_char_p), ("name", ctypes.c_char_p), ("metadata", ctypes.c_void_p),
                    ("flags", ctypes.c_int64), ("n_children", ctypes.c_int64),
                    ("children", ctypes.POINTER(ctypes.POINTER(_Schema))),
                    ("dictionary", ctypes.POINTER(_Schema)),
                    ("release", ctypes.CFUNCTYPE(None, ctypes.POINTER(_Schema))),
                    ("private_data", ctypes.c_void_p)]


class _Array(ctypes.Structure):
    pass


_Array._fields_ = [("length", ctypes.c_int64), ("null_count", ctypes.c_int64), ("offset", ctypes.c_int64),
                   ("n_buffers", ctypes.c_int64), ("n_children", ctypes.c_int64),
                   ("buffers", ctypes.POINTER(ctypes.c_void_p)),
                   ("children", ctypes.POINTER(ctypes.POINTER(_Array))),
                   ("dictionary", ctypes.POINTER(_Array)),
                   ("release", ctypes.CFUNCTYPE(None, ctypes.POINTER(_Array))),
                   ("private_data", ctypes.c_void_p)]


class _Stream(ctypes.Structure):
    pass


_Stream._fields_ = [("get_schema", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_Stream), ctypes.POINTER(_Schema))),
                    ("get_next", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_Stream), ctypes.POINTER(_Array))),
                    ("get_last_error", ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.POINTER(_Stream))),
                    ("release", ctypes.CFUNCTYPE(None, ctypes.POINTER(_Stream))),
                    ("private_data", ctypes.c_void_p)]

# Arrow's format strings of the numeric types, as numpy dtypes.
_FORMATS: Dict[bytes, str] = {b"c": "i1", b"C": "u1", b"s": "i2", b"S": "u2", b"i": "i4", b"I": "u4",
                              b"l": "i8", b"L": "u8", b"f": "f4", b"g": "f8"}

_capsule_pointer = ctypes.pythonapi.PyCapsule_GetPointer
_capsule_pointer.restype = ctypes.c_void_p
_capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]


def _chunk(array: _Array, dtype: np.dtype[Any]) -> NDArray[Any]:
    """One Arrow array's values as float64 (a copy), NaN where null."""
    count, offset = array.length, array.offset
    if count == 0:
        return np.empty(0, np.float64)
    buffer = (ctypes.c_char * ((offset + count) * dtype.itemsize)).from_address(array.buffers[1])
    chunk = np.frombuffer(buffer, dtype, count, offset * dtype.itemsize).astype(np.float64)
    if array.null_count != 0 and array.buffers[0]:
        bitmap = (ctypes.c_uint8 * ((offset + count + 7) // 8)).from_address(array.buffers[0])
        valid = np.unpackbits(np.frombuffer(bitmap, np.uint8), bitorder="little")[offset:offset + count]
        chunk[valid == 0] = np.nan
    return chunk


def _open_stream(data: Any) -> Tuple[Any, _Stream, _Schema]:
    export = getattr(data, "__arrow_c_stream__", None)
    if export is None:
        raise TypeError(f"cannot filter a {type(data).__name__}")
    capsule = export()
    stream = _Stream.from_address(_capsule_pointer(capsule, b"arrow_array_stream"))
    schema = _Schema()
    if stream.get_schema(ctypes.byref(stream), ctypes.byref(schema)) != 0:
        raise ValueError(f"the Arrow stream failed: {stream.get_last_error(ctypes.byref(stream))!r}")
    return capsule, stream, schema


def _next_arrays(stream: _Stream) -> Iterator[_Array]:
    """The stream's arrays, each released after its turn."""
    while True:
        array = _Array()
        if stream.get_next(ctypes.byref(stream), ctypes.byref(array)) != 0:
            raise ValueError(f"the Arrow stream failed: {stream.get_last_error(ctypes.byref(stream))!r}")
        if not array.release:  # the end of the stream
            return
        try:
            yield array
        finally:
            array.release(ctypes.byref(array))


def _joined(chunks: List[NDArray[Any]]) -> NDArray[Any]:
    return np.concatenate(chunks) if chunks else np.empty(0, np.float64)


def read_stream_columns(data: Any) -> Tuple[Optional[List[str]], List[NDArray[Any]]]:
    """The values of an object exporting ``__arrow_c_stream__``, through the
    C stream interface, float64 with NaN where null: (None, [values]) for a
    stream of one numeric column, (names, columns) for a stream of tables
    (struct arrays), its numeric columns only."""
    capsule, stream, schema = _open_stream(data)
    try:
        format = schema.format
        if format == b"+s":
            children = [schema.children[k].contents for k in range(schema.n_children)]
            names = [(child.name or b"").decode("utf-8", "replace") for child in children]
            numeric = [k for k, child in enumerate(children) if child.format in _FORMATS]
            dtypes = [np.dtype(_FORMATS[children[k].format]) for k in numeric]
            if not numeric:
                found = ", ".join(repr(child.format.decode("ascii", "replace")) for child in children)
                raise TypeError(f"the Arrow table has no numeric column to filter (its columns' formats: "
                                f"{found or 'none'})")
        elif format not in _FORMATS:
            raise TypeError(f"series must hold real numbers, got Arrow format {format!r} (a table's stream, of "
                            "format '+s', has its numeric columns filtered)")
        else:
            dtype = np.dtype(_FORMATS[format])
    finally:
        if schema.release:
            schema.release(ctypes.byref(schema))
    if format != b"+s":
        single = [_chunk(array, dtype) for array in _next_arrays(stream)]
        del stream, capsule  # the capsule's destructor releases the stream itself
        return None, [_joined(single)]
    columns: List[List[NDArray[Any]]] = [[] for _ in numeric]
    for array in _next_arrays(stream):
        first, end = array.offset, array.offset + array.length
        missing = None
        if array.null_count != 0 and array.buffers[0]:  # rows of the table that are null: NaN in every column
            bitmap = (ctypes.c_uint8 * ((end + 7) // 8)).from_address(array.buffers[0])
            missing = np.unpackbits(np.frombuffer(bitmap, np.uint8), bitorder="little")[first:end] == 0
        for position, (k, dtype) in enumerate(zip(numeric, dtypes)):
            values = _chunk(array.children[k].contents, dtype)[first:end]
            if missing is not None:
                values[missing] = np.nan
            columns[position].append(values)
    del stream, capsule
    return [names[k] for k in numeric], [_joined(chunks) for chunks in columns]


def read_stream(data: Any) -> NDArray[Any]:
    """The values of an object exporting ``__arrow_c_stream__`` (one numeric
    column), through the C stream interface: float64, NaN where null."""
    names, columns = read_stream_columns(data)
    if names is not None:
        raise TypeError(f"values must be one series, got an Arrow table of {len(names)} numeric columns")
    return columns[0]


# Exporting: the filter's values as an Arrow C stream of one array. Every
# struct handed out carries in private_data the key of what it needs kept
# alive (buffers, the format string) in _EXPORTS; its release callback drops
# that entry and marks the struct released, as the interface asks.

_EXPORTS: Dict[int, Any] = {}
_EXPORTS_LOCK = threading.Lock()
_KEYS = itertools.count(1)
_POINTER_SIZE = ctypes.sizeof(ctypes.c_void_p)
_NULLABLE = 2  # ARROW_FLAG_NULLABLE


def _keep(objects: Any) -> int:
    with _EXPORTS_LOCK:
        key = next(_KEYS)
        _EXPORTS[key] = objects
    return key


def _drop(key: Optional[int]) -> Any:
    with _EXPORTS_LOCK:
        return _EXPORTS.pop(key or 0, None)


def _mark_released(structure: Any, kind: Any) -> None:
    ctypes.memset(ctypes.addressof(structure) + kind.release.offset, 0, _POINTER_SIZE)


def _release_schema(schema: Any) -> None:
    _drop(schema.contents.private_data)
    _mark_released(schema.contents, _Schema)


_release_schema_c = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Schema))(_release_schema)


def _release_array(array: Any) -> None:
    _drop(array.contents.private_data)
    _mark_released(array.contents, _Array)


_release_array_c = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Array))(_release_array)


def _fill_schema(schema: _Schema, format: bytes, name: bytes = b"") -> None:
    text = ctypes.create_string_buffer(format)
    label = ctypes.create_string_buffer(name)
    ctypes.memset(ctypes.addressof(schema), 0, ctypes.sizeof(_Schema))
    schema.format = ctypes.cast(text, ctypes.c_char_p)
    schema.name = ctypes.cast(label, ctypes.c_char_p)
    schema.flags = _NULLABLE
    schema.private_data = _keep((text, label))
    schema.release = _release_schema_c


def _release_parent_schema(schema: Any) -> None:
    """A table's schema: its columns' schemas released too (those a
    consumer moved out are marked released already)."""
    parent = schema.contents
    for k in range(parent.n_children):
        child = parent.children[k]
        if child.contents.release:
            child.contents.release(child)
    _release_schema(schema)


_release_parent_schema_c = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Schema))(_release_parent_schema)


def _fill_table_schema(schema: _Schema, names: Sequence[str], formats: Sequence[bytes]) -> None:
    children = [_Schema() for _ in names]
    for child, name, format in zip(children, names, formats):
        _fill_schema(child, format, name.encode("utf-8"))
    pointers = (ctypes.POINTER(_Schema) * len(children))(*[ctypes.pointer(child) for child in children])
    text, label = ctypes.create_string_buffer(b"+s"), ctypes.create_string_buffer(b"")
    ctypes.memset(ctypes.addressof(schema), 0, ctypes.sizeof(_Schema))
    schema.format = ctypes.cast(text, ctypes.c_char_p)
    schema.name = ctypes.cast(label, ctypes.c_char_p)
    schema.n_children = len(children)
    schema.children = ctypes.cast(pointers, ctypes.POINTER(ctypes.POINTER(_Schema)))
    schema.private_data = _keep((text, label, children, pointers))
    schema.release = _release_parent_schema_c


def _fill_array(array: _Array, values: NDArray[Any]) -> None:
    valid = values == values
    nulls = int(values.size - np.count_nonzero(valid))
    bitmap = np.packbits(valid, bitorder="little") if nulls else None
    buffers = (ctypes.c_void_p * 2)(None if bitmap is None else bitmap.ctypes.data,
                                    values.ctypes.data if values.size else None)
    ctypes.memset(ctypes.addressof(array), 0, ctypes.sizeof(_Array))
    array.length = values.size
    array.null_count = nulls
    array.n_buffers = 2
    array.buffers = ctypes.cast(buffers, ctypes.POINTER(ctypes.c_void_p))
    array.private_data = _keep((values, bitmap, buffers))
    array.release = _release_array_c


def _release_parent_array(array: Any) -> None:
    parent = array.contents
    for k in range(parent.n_children):
        child = parent.children[k]
        if child.contents.release:
            child.contents.release(child)
    _release_array(array)


_release_parent_array_c = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Array))(_release_parent_array)


def _fill_table_array(array: _Array, columns: Sequence[NDArray[Any]], rows: int) -> None:
    """A struct array of the columns (no null rows)."""
    children = [_Array() for _ in columns]
    for child, values in zip(children, columns):
        _fill_array(child, values)
    pointers = (ctypes.POINTER(_Array) * len(children))(*[ctypes.pointer(child) for child in children])
    buffers = (ctypes.c_void_p * 1)(None)
    ctypes.memset(ctypes.addressof(array), 0, ctypes.sizeof(_Array))
    array.length = rows
    array.n_buffers = 1
    array.buffers = ctypes.cast(buffers, ctypes.POINTER(ctypes.c_void_p))
    array.n_children = len(children)
    array.children = ctypes.cast(pointers, ctypes.POINTER(ctypes.POINTER(_Array)))
    array.private_data = _keep((children, pointers, buffers))
    array.release = _release_parent_array_c


def _format(values: NDArray[Any]) -> bytes:
    return b"f" if values.dtype == np.float32 else b"g"


# A stream's state in _EXPORTS: [columns, their names (None: one array), whether the array is still to come].

def _stream_schema(stream: Any, schema: Any) -> int:
    with _EXPORTS_LOCK:
        state = _EXPORTS.get(stream.contents.private_data or 0)
    if state is None:
        return 22  # EINVAL: a released stream
    columns, names = state[0], state[1]
    if names is None:
        _fill_schema(schema.contents, _format(columns[0]))
    else:
        _fill_table_schema(schema.contents, names, [_format(values) for values in columns])
    return 0


_stream_schema_c = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_Stream), ctypes.POINTER(_Schema))(_stream_schema)


def _stream_next(stream: Any, array: Any) -> int:
    with _EXPORTS_LOCK:
        state = _EXPORTS.get(stream.contents.private_data or 0)
    if state is None:
        return 22
    if state[2]:
        columns, names, rows = state[0], state[1], state[3]
        if names is None:
            _fill_array(array.contents, columns[0])
        else:
            _fill_table_array(array.contents, columns, rows)
        state[2] = False
    else:  # the end: a released array
        ctypes.memset(ctypes.addressof(array.contents), 0, ctypes.sizeof(_Array))
    return 0


_stream_next_c = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_Stream), ctypes.POINTER(_Array))(_stream_next)


def _stream_error(stream: Any) -> Optional[bytes]:
    return None


_stream_error_c = ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.POINTER(_Stream))(_stream_error)


def _release_stream(stream: Any) -> None:
    _drop(stream.contents.private_data)
    _mark_released(stream.contents, _Stream)


_release_stream_c = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Stream))(_release_stream)


_STREAM_NAME = ctypes.create_string_buffer(b"arrow_array_stream")


def _capsule_gone(capsule: int) -> None:
    """A capsule's destructor: releases the stream unless a consumer took it
    (moved it out, leaving it marked released)."""
    stream = _Stream.from_address(_raw_capsule_pointer(capsule, ctypes.addressof(_STREAM_NAME)))
    if stream.release:
        stream.release(ctypes.byref(stream))
    _drop(_CAPSULE_STREAMS.pop(ctypes.addressof(stream), None))


_capsule_gone_c = ctypes.CFUNCTYPE(None, ctypes.c_void_p)(_capsule_gone)


_raw_capsule_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi))
_new_capsule = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(
    ("PyCapsule_New", ctypes.pythonapi))
# The stream structs themselves, by address, kept until their capsule goes.
_CAPSULE_STREAMS: Dict[int, int] = {}


def _export(columns: List[NDArray[Any]], names: Optional[List[str]], rows: int) -> Any:
    """A capsule of a new Arrow C stream of one array (names None) or of one
    table of the columns."""
    stream = _Stream()
    stream.get_schema = _stream_schema_c
    stream.get_next = _stream_next_c
    stream.get_last_error = _stream_error_c
    stream.release = _release_stream_c
    stream.private_data = _keep([columns, names, True, rows])
    _CAPSULE_STREAMS[ctypes.addressof(stream)] = _keep(stream)
    return _new_capsule(ctypes.addressof(stream), ctypes.addressof(_STREAM_NAME),
                        ctypes.cast(_capsule_gone_c, ctypes.c_void_p).value)


class ArrowValues:
    """A filter's values for an Arrow stream from a library other than
    polars or pyarrow: float64 or float32, null where the numpy path gives
    NaN. Exports them through the Arrow PyCapsule interface
    (``__arrow_c_stream__``: ``pyarrow.chunked_array(values)``,
    ``polars.Series(values)``, ...) and to numpy (``numpy.asarray(values)``
    or ``to_numpy()``, NaN for null)."""

    __slots__ = ("_values",)

    def __init__(self, values: NDArray[Any]) -> None:
        self._values: NDArray[Any] = np.ascontiguousarray(values)

    def __len__(self) -> int:
        return int(self._values.size)

    def __repr__(self) -> str:
        return f"vossfilters.ArrowValues({self._values!r})"

    def to_numpy(self) -> NDArray[Any]:
        return np.array(self._values)

    def __array__(self, dtype: Any = None, copy: Optional[bool] = None) -> NDArray[Any]:
        return self._values.copy() if dtype is None else self._values.astype(dtype)

    def __arrow_c_stream__(self, requested_schema: Any = None) -> Any:
        return _export([self._values], None, len(self))


class ArrowTable:
    """A filter's values for an Arrow table (a stream of struct arrays) from a
    library other than polars or pyarrow: one float64 or float32 column per
    numeric column filtered, under its name, null where the numpy path gives
    NaN. Exports them as a table through ``__arrow_c_stream__``
    (``pyarrow.table(result)``, ``polars.DataFrame(result)``, ...); numpy:
    ``to_numpy()`` (rows x columns), ``column(name)``."""

    __slots__ = ("_names", "_columns", "_rows")

    def __init__(self, names: Sequence[str], columns: NDArray[Any]) -> None:
        self._names = list(names)
        self._rows = int(columns.shape[0])
        self._columns = [np.ascontiguousarray(columns[:, k]) for k in range(columns.shape[1])]

    def __len__(self) -> int:
        return self._rows

    @property
    def column_names(self) -> List[str]:
        return list(self._names)

    def column(self, name: str) -> NDArray[Any]:
        return np.array(self._columns[self._names.index(name)])

    def __repr__(self) -> str:
        return f"vossfilters.ArrowTable({len(self._names)} columns {self._names!r}, {self._rows} rows)"

    def to_numpy(self) -> NDArray[Any]:
        return np.stack(self._columns, axis=1) if self._columns else np.empty((self._rows, 0))

    def __arrow_c_stream__(self, requested_schema: Any = None) -> Any:
        return _export(self._columns, self._names, self._rows)
