//! The filters as polars expressions: a polars plugin, loaded by polars
//! itself and called with the columns (or, under `.over`, each group's rows)
//! in Arrow memory, with no Python in between. `vossfilters.polars` builds
//! the expressions; this library runs them.
//!
//! - `filter`: one series, as `vossfilters.voss(series, ...)` gives it:
//!   values rounded to float32 (nulls as NaN), the series started at its first
//!   value that is not NaN, the warm-up NaN (or the library's zeros), every
//!   NaN of the result given back as null.
//! - `filter_by`: the values and the key columns of a long table, each group
//!   of rows (in their order) filtered as its own series, as `filter` gives
//!   it; a row with a null key gives null.

use polars::prelude::*;
use pyo3::prelude::*;
use pyo3_polars::derive::polars_expr;
use serde::Deserialize;

mod groups;
mod values;

use values::{Output, Settings};

// Memory that polars frees (the results' buffers) comes from polars' own
// allocator, as every plugin's should.
#[global_allocator]
static ALLOC: pyo3_polars::PolarsAllocator = pyo3_polars::PolarsAllocator::new();

/// The expressions' settings, as `vossfilters.polars` passes them (the
/// plugin's keyword arguments): `(period, predict, flags)`, a tuple, which is
/// quicker to read than a dict on each of many small groups under `.over`.
#[derive(Deserialize)]
struct Kwargs(i32, i32, u8);

/// Voss (else the band-pass).
const VOSS: u8 = 1;
/// The warm-up shown as null (else the library's zeros).
const WARM_UP_NULL: u8 = 2;
/// Float32 results (else Float64).
const FLOAT32: u8 = 4;

impl Kwargs {
    fn settings(&self) -> PolarsResult<Settings> {
        let Kwargs(period, predict, flags) = *self;
        polars_ensure!(flags < 8, InvalidOperation: "vossfilters.polars: unknown settings {flags}");
        let (filter, lookback) = if flags & VOSS != 0 {
            (vossfilters::Filter::Voss { period, predict }, 3 * i64::from(predict) + 5)
        } else {
            (vossfilters::Filter::WideBandPass { period }, 5)
        };
        let skip = if flags & WARM_UP_NULL != 0 { usize::try_from(lookback).unwrap_or(usize::MAX) } else { 0 };
        let output = if flags & FLOAT32 != 0 { Output::Float32 } else { Output::Float64 };
        Ok(Settings { filter, skip, output })
    }
}

fn output_dtype(kwargs: &Kwargs) -> DataType {
    if kwargs.2 & FLOAT32 != 0 {
        DataType::Float32
    } else {
        DataType::Float64
    }
}

/// The result's field: the input's name, Float64 or Float32. Refuses inputs
/// that are not real numbers when the plan is built, before any value is read.
fn filter_field(inputs: &[Field], kwargs: Kwargs) -> PolarsResult<Field> {
    let input = &inputs[0];
    values::check_dtype(input.name(), input.dtype())?;
    Ok(Field::new(input.name().clone(), output_dtype(&kwargs)))
}

#[polars_expr(output_type_func_with_kwargs=filter_field)]
fn filter(inputs: &[Series], kwargs: Kwargs) -> PolarsResult<Series> {
    let settings = kwargs.settings()?;
    values::filter_series(&inputs[0], &settings)
}

#[polars_expr(output_type_func_with_kwargs=filter_field)]
fn filter_by(inputs: &[Series], kwargs: Kwargs) -> PolarsResult<Series> {
    let settings = kwargs.settings()?;
    let (series, keys) = inputs.split_first().expect("vossfilters.polars passes the values first");
    polars_ensure!(!keys.is_empty(), InvalidOperation: "vossfilters.polars: by= needs at least one key column");
    let codes = groups::group_codes(keys, series.len())?;
    values::filter_groups(series, &codes, &settings)
}

/// The extension module's body: nothing but its name, which maturin needs;
/// polars finds the expressions by their symbols.
#[pymodule]
fn _plugin(module: &Bound<'_, PyModule>) -> PyResult<()> {
    module.add("__version__", env!("CARGO_PKG_VERSION"))?;
    Ok(())
}
