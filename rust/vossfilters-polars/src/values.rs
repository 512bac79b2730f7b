//! A column's values in and the results out: float32 values (nulls as NaN)
//! filtered as the package's one-series call filters them, and the results
//! as a Float64 or Float32 column, null wherever that call gives NaN.

use std::borrow::Cow;
use std::ops::Range;

use polars::prelude::*;
use polars_core::runtime::THREAD_POOL;
use pyo3_polars::export::polars_arrow::bitmap::Bitmap;
use rayon::prelude::*;
use vossfilters::{Filter, GroupOptions};

use crate::groups::Codes;

/// The fewest rows worth a thread of their own.
const PART_ROWS: usize = 1 << 15;

/// The result column's type.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Output {
    Float32,
    Float64,
}

/// One expression's filter and options.
#[derive(Clone, Copy, Debug)]
pub struct Settings {
    pub filter: Filter,
    /// Outputs from a series' first valid value on that are shown as null:
    /// the warm-up (its lookback), or 0 to keep the library's zeros.
    pub skip: usize,
    pub output: Output,
}

/// Whether the filters take a column of `dtype`: floats and integers (and an
/// all-null column), nothing else.
pub fn check_dtype(name: &str, dtype: &DataType) -> PolarsResult<()> {
    if dtype.is_float() || dtype.is_integer() || dtype.is_null() {
        return Ok(());
    }
    polars_bail!(
        InvalidOperation:
        "vossfilters.polars: column {name:?} is {dtype}; the filters take Float32, Float64 and integer \
         columns (cast it first, e.g. pl.col({name:?}).cast(pl.Float64))"
    )
}

/// The values as float32, each rounded to the nearest float as numpy's
/// astype(float32) rounds it, nulls as NaN: the column's own memory where it
/// is one chunk of Float32 without nulls.
pub fn f32_values(series: &Series) -> PolarsResult<Cow<'_, [f32]>> {
    check_dtype(series.name(), series.dtype())?;
    if let Ok(floats) = series.f32() {
        if floats.null_count() == 0 {
            if let Ok(slice) = floats.cont_slice() {
                return Ok(Cow::Borrowed(slice));
            }
        }
    }
    let mut values = Vec::with_capacity(series.len());
    match series.dtype() {
        DataType::Float64 => extend(&mut values, series.f64()?, |v| v as f32),
        DataType::Float32 => extend(&mut values, series.f32()?, |v| v),
        DataType::Null => values.resize(series.len(), f32::NAN),
        _ => {
            let cast = series.cast(&DataType::Float32)?;
            extend(&mut values, cast.f32()?, |v| v);
        }
    }
    Ok(Cow::Owned(values))
}

fn extend<T: PolarsNumericType>(values: &mut Vec<f32>, column: &ChunkedArray<T>, convert: impl Fn(T::Native) -> f32) {
    for chunk in column.downcast_iter() {
        let data = chunk.values().as_slice();
        match chunk.validity().filter(|valid| valid.unset_bits() > 0) {
            None => values.extend(data.iter().map(|&v| convert(v))),
            Some(valid) => {
                values.extend(data.iter().zip(valid.iter()).map(|(&v, ok)| if ok { convert(v) } else { f32::NAN }))
            }
        }
    }
}

/// Where a series starts: its first value that is not NaN (its length if
/// none is).
fn start_of(values: &[f32]) -> usize {
    values.iter().position(|v| !v.is_nan()).unwrap_or(values.len())
}

/// The filter over a whole series.
pub fn filter_series(series: &Series, settings: &Settings) -> PolarsResult<Series> {
    let values = f32_values(series)?;
    let mut output = vec![f32::NAN; values.len()];
    let start = start_of(&values);
    if start < values.len() {
        settings.filter.apply_into(&values[start..], &mut output[start..]).map_err(library_error)?;
        let warm = values.len().min(start + settings.skip);
        output[start..warm].fill(f32::NAN);
    }
    Ok(result(series.name().clone(), &output, settings.output))
}

/// Each group of rows filtered as its own series, its rows in their order;
/// rows without a group (code -1) give NaN. The groups are shared out among
/// polars' threads in parts of about equal rows, each part's groups in one
/// batch of calls.
pub fn filter_groups(series: &Series, codes: &Codes, settings: &Settings) -> PolarsResult<Series> {
    let values = f32_values(series)?;
    let rows = values.len();
    let name = series.name().clone();
    THREAD_POOL.install(|| {
        let parts = parts(&codes.bounds, THREAD_POOL.current_num_threads());
        if codes.in_runs {
            // Each group's rows are where they are: the parts are row ranges.
            let mut output = vec![f32::NAN; rows];
            let mut pieces = Vec::with_capacity(parts.len());
            let mut rest: &mut [f32] = &mut output;
            let mut at = 0;
            for groups in &parts {
                let (begin, end) = (codes.bounds[groups.start].0, codes.bounds[groups.end - 1].1);
                let (_, tail) = std::mem::take(&mut rest).split_at_mut(begin - at);
                let (piece, tail) = tail.split_at_mut(end - begin);
                rest = tail;
                at = end;
                pieces.push((groups.clone(), begin, piece));
            }
            pieces.into_par_iter().try_for_each(|(groups, begin, piece)| {
                let bounds: Vec<(usize, usize)> =
                    codes.bounds[groups].iter().map(|&(a, b)| (a - begin, b - begin)).collect();
                run_groups(settings, &values[begin..begin + piece.len()], piece, &bounds)
            })?;
            Ok(result_of(name, rows, settings.output, |row| output[row]))
        } else {
            // A stable counting sort of the rows by group; each part gathers
            // its groups' values, filters them, and the results are read
            // back into the rows' order.
            let (order, position) = codes.order();
            let mut filtered = vec![f32::NAN; order.len()];
            let mut pieces = Vec::with_capacity(parts.len());
            let mut rest: &mut [f32] = &mut filtered;
            for groups in &parts {
                let (begin, end) = (codes.bounds[groups.start].0, codes.bounds[groups.end - 1].1);
                let (piece, tail) = std::mem::take(&mut rest).split_at_mut(end - begin);
                rest = tail;
                pieces.push((groups.clone(), begin, piece));
            }
            pieces.into_par_iter().try_for_each(|(groups, begin, piece)| {
                let gathered: Vec<f32> =
                    order[begin..begin + piece.len()].iter().map(|&row| values[row as usize]).collect();
                let bounds: Vec<(usize, usize)> =
                    codes.bounds[groups].iter().map(|&(a, b)| (a - begin, b - begin)).collect();
                run_groups(settings, &gathered, piece, &bounds)
            })?;
            let codes = &codes.codes;
            Ok(result_of(name, rows, settings.output, |row| {
                if codes[row] < 0 {
                    f32::NAN
                } else {
                    filtered[position[row] as usize]
                }
            }))
        }
    })
}

/// The groups split into up to `threads` ranges of consecutive groups of
/// about equal rows (one range where there are few rows).
fn parts(bounds: &[(usize, usize)], threads: usize) -> Vec<Range<usize>> {
    let total: usize = bounds.iter().map(|&(a, b)| b - a).sum();
    let count = threads.min(total / PART_ROWS).max(1);
    let mut parts = Vec::with_capacity(count);
    let (mut first, mut done) = (0, 0);
    for (group, &(a, b)) in bounds.iter().enumerate() {
        done += b - a;
        if done * count >= total * (parts.len() + 1) || group + 1 == bounds.len() {
            parts.push(first..group + 1);
            first = group + 1;
        }
    }
    parts
}

/// The groups `bounds[g]` (row ranges) of `values`, each its own series,
/// into the same rows of `output` (NaN in rows of no group), in one grouped
/// run of the library: each group's series from its first valid value, its
/// warm-up NaN where the settings ask for it.
fn run_groups(settings: &Settings, values: &[f32], output: &mut [f32], bounds: &[(usize, usize)]) -> PolarsResult<()> {
    let mut codes = vec![-1i32; values.len()];
    for (group, &(begin, end)) in bounds.iter().enumerate() {
        codes[begin..end].fill(group as i32);
    }
    let options = GroupOptions { from_first_valid: true, warm_up_nan: settings.skip > 0 };
    vossfilters::run_grouped(&[settings.filter], &codes, bounds.len() as i32, values, output, options)
        .map_err(library_error)
}

fn library_error(error: vossfilters::Error) -> PolarsError {
    polars_err!(ComputeError: "vossfilters: {}", error)
}

/// The results as a column: null where they are NaN.
fn result(name: PlSmallStr, output: &[f32], kind: Output) -> Series {
    let rows = output.len();
    let mut valid = vec![0u8; rows.div_ceil(8)];
    match kind {
        Output::Float32 => {
            let mut values = vec![0f32; rows];
            fill_block(&mut values, &mut valid, 0, &|row| output[row], |v| v);
            Float32Chunked::from_vec_validity(name, values, Some(Bitmap::from_u8_vec(valid, rows))).into_series()
        }
        Output::Float64 => {
            let mut values = vec![0f64; rows];
            fill_block(&mut values, &mut valid, 0, &|row| output[row], f64::from);
            Float64Chunked::from_vec_validity(name, values, Some(Bitmap::from_u8_vec(valid, rows))).into_series()
        }
    }
}

/// The column of `rows` results `value(row)`, null where NaN, written by
/// polars' threads in blocks of rows.
fn result_of(name: PlSmallStr, rows: usize, kind: Output, value: impl Fn(usize) -> f32 + Sync) -> Series {
    let mut valid = vec![0u8; rows.div_ceil(8)];
    match kind {
        Output::Float32 => {
            let mut output = vec![0f32; rows];
            fill(&mut output, &mut valid, &value, |v| v);
            Float32Chunked::from_vec_validity(name, output, Some(Bitmap::from_u8_vec(valid, rows))).into_series()
        }
        Output::Float64 => {
            let mut output = vec![0f64; rows];
            fill(&mut output, &mut valid, &value, f64::from);
            Float64Chunked::from_vec_validity(name, output, Some(Bitmap::from_u8_vec(valid, rows))).into_series()
        }
    }
}

/// `output[row] = widen(value(row))` and its validity bit (set unless NaN).
fn fill<T: Send>(
    output: &mut [T],
    valid: &mut [u8],
    value: &(impl Fn(usize) -> f32 + Sync),
    widen: impl Fn(f32) -> T + Sync,
) {
    const BLOCK: usize = 1 << 14; // rows, a multiple of 8
    output
        .par_chunks_mut(BLOCK)
        .zip(valid.par_chunks_mut(BLOCK / 8))
        .enumerate()
        .for_each(|(block, (out, bits))| fill_block(out, bits, block * BLOCK, value, &widen));
}

/// [`fill`] of the rows from `first` on, on this thread.
fn fill_block<T>(
    output: &mut [T],
    valid: &mut [u8],
    first: usize,
    value: &impl Fn(usize) -> f32,
    widen: impl Fn(f32) -> T,
) {
    for (byte, (out, bits)) in output.chunks_mut(8).zip(valid.iter_mut()).enumerate() {
        let mut set = 0u8;
        for (bit, slot) in out.iter_mut().enumerate() {
            let v = value(first + byte * 8 + bit);
            *slot = widen(v);
            set |= u8::from(!v.is_nan()) << bit;
        }
        *bits = set;
    }
}
