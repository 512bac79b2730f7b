//! A long table by group: one row per (group, time), each group's rows, in
//! table order, one series (`VossFiltersRunGrouped`). A table sorted by group
//! is read where it is; any other order goes through a stable counting sort
//! inside the library. Every group's values are the bits of the one-series
//! call on that group's values.

use vossfilters_sys as sys;

use crate::{Error, Filter};

mod sealed {
    pub trait Sealed {}
    impl Sealed for f32 {}
    impl Sealed for f64 {}
}

/// The value types of the grouped runs: `f32`, or `f64` with the doubles'
/// contract of the many-series calls (each input rounded to the float a cast
/// gives, each result the float widened exactly).
pub trait Value: sealed::Sealed + Copy {
    /// Whether the type is `f64`.
    #[doc(hidden)]
    const DOUBLE: bool;
}

impl Value for f32 {
    const DOUBLE: bool = false;
}

impl Value for f64 {
    const DOUBLE: bool = true;
}

/// What the grouped runs write besides each group's filter values.
///
/// With both set, a group's outputs are those of `vossfilters.voss(series,
/// ..., warm_up="nan")` in Python on that group's series; with neither, those
/// of the one-series call.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct GroupOptions {
    /// Each group's series starts at its first value that is not NaN; its
    /// rows before that are NaN.
    pub from_first_valid: bool,
    /// Each series' warm-up (the leading zeros of its own call: 5 values, or
    /// `3 * predict + 5` for Voss, every value for predict <= -1) is NaN.
    pub warm_up_nan: bool,
}

impl GroupOptions {
    fn flags(self) -> i32 {
        (if self.from_first_valid { sys::VOSSFILTERS_GROUPS_FROM_FIRST_VALID } else { 0 })
            | (if self.warm_up_nan { sys::VOSSFILTERS_GROUPS_WARM_UP_NAN } else { 0 })
    }
}

fn values<T: Value, U: Value>() -> i32 {
    (if T::DOUBLE { sys::VOSSFILTERS_INPUT_FLOAT64 } else { 0 })
        | (if U::DOUBLE { sys::VOSSFILTERS_OUTPUT_FLOAT64 } else { 0 })
}

fn table<T: Value, U: Value>(
    codes: &[i32],
    groups: i32,
    input: *const T,
    output: *mut U,
    options: GroupOptions,
    setting_stride: usize,
) -> sys::VossFiltersGroups {
    sys::VossFiltersGroups {
        rows: codes.len() as i64,
        codes: codes.as_ptr(),
        groups,
        firstGroup: 0,
        endGroup: groups.max(0),
        values: values::<T, U>(),
        flags: options.flags(),
        columns: 1,
        input: input.cast(),
        inputRowStride: 1,
        inputColumnStride: 0,
        output: output.cast(),
        outputRowStride: 1,
        outputColumnStride: 0,
        // (A slice never spans more than isize::MAX bytes.)
        outputSettingStride: setting_stride as isize,
    }
}

/// Each group's rows of `input` (group `codes[r]` for row r: `0 .. groups`,
/// or -1 for a row of no group, whose outputs are NaN) filtered by each of
/// `filters`: filter k's results for every row go to
/// `output[k * rows .. (k + 1) * rows]`, rows in table order. Filters of one
/// kind run in one call of the library; a sweep of band-pass and Voss
/// filters takes one per kind.
///
/// Errors: `codes` and `input` of other lengths, or `output` not
/// `filters.len()` times that, [`Error::LengthMismatch`]; a code below -1 or
/// not below `groups`, [`Error::GroupCode`]; a negative `groups`,
/// [`Error::InvalidArgument`]; a group of more than `i32::MAX` rows
/// [`Error::TooLarge`]; the heap refusing the working memory
/// [`Error::NoMemory`]. Nothing is written then.
///
/// ```
/// use vossfilters::{run_grouped, voss, Filter, GroupOptions};
///
/// // Two symbols, interleaved as a table sorted by time gives them.
/// let prices: Vec<f64> = (0..200).map(|i| 100.0 + (i as f64 * 0.3).sin()).collect();
/// let codes: Vec<i32> = (0..200).map(|i| i % 2).collect();
/// let mut out = vec![0.0_f64; 200];
/// run_grouped(&[Filter::Voss { period: 20, predict: 1 }], &codes, 2, &prices, &mut out, GroupOptions::default())?;
///
/// let first: Vec<f32> = prices.iter().step_by(2).map(|&p| p as f32).collect();
/// let alone = voss(&first, 20, 1);
/// assert!(out.iter().step_by(2).zip(&alone).all(|(&a, &b)| a.to_bits() == (b as f64).to_bits()));
/// # Ok::<(), vossfilters::Error>(())
/// ```
pub fn run_grouped<T: Value, U: Value>(
    filters: &[Filter],
    codes: &[i32],
    groups: i32,
    input: &[T],
    output: &mut [U],
    options: GroupOptions,
) -> Result<(), Error> {
    let rows = codes.len();
    Error::lengths(rows, input.len())?;
    Error::lengths(rows.saturating_mul(filters.len()), output.len())?;
    if filters.is_empty() {
        return Ok(());
    }
    // Runs of filters of one kind, one call each.
    let mut first = 0;
    while first < filters.len() {
        let kind = filters[first].kind();
        let end = filters[first..].iter().position(|f| f.kind() != kind).map_or(filters.len(), |n| first + n);
        let periods: Vec<i32> = filters[first..end].iter().map(|f| f.period()).collect();
        let predicts: Vec<i32> = filters[first..end].iter().map(|f| f.predict()).collect();
        let part = &mut output[first * rows..end * rows];
        let t = table::<T, U>(codes, groups, input.as_ptr(), part.as_mut_ptr(), options, rows);
        // SAFETY: t describes `codes` and `input` (rows values each, stride
        // 1) and `part`, (end - first) * rows values, setting k at k * rows:
        // every index the library writes lies inside `part`, which does not
        // overlap the input (a shared and a mutable borrow); periods and
        // predicts hold end - first settings.
        let status =
            unsafe { sys::VossFiltersRunGrouped(&t, kind, periods.as_ptr(), predicts.as_ptr(), periods.len() as i32) };
        Error::check(status)?;
        first = end;
    }
    Ok(())
}

/// [`run_grouped`] with one filter, in place: each group's series replaced
/// by its filter values as the one-series call in place gives them.
///
/// ```
/// use vossfilters::{run_grouped_in_place, Filter, GroupOptions};
///
/// let mut values: Vec<f32> = (0..60).map(|i| (i % 7) as f32).collect();
/// let codes: Vec<i32> = (0..60).map(|i| if i < 30 { 0 } else { 1 }).collect();
/// let options = GroupOptions { from_first_valid: true, warm_up_nan: true };
/// run_grouped_in_place(Filter::WideBandPass { period: 10 }, &codes, 2, &mut values, options)?;
/// assert!(values[..5].iter().all(|v| v.is_nan()) && values[30..35].iter().all(|v| v.is_nan()));
/// assert!(!values[5].is_nan());
/// # Ok::<(), vossfilters::Error>(())
/// ```
pub fn run_grouped_in_place<T: Value>(
    filter: Filter,
    codes: &[i32],
    groups: i32,
    values: &mut [T],
    options: GroupOptions,
) -> Result<(), Error> {
    Error::lengths(codes.len(), values.len())?;
    let pointer = values.as_mut_ptr();
    let t = table::<T, T>(codes, groups, pointer, pointer, options, 0);
    let (period, predict) = (filter.period(), filter.predict());
    // SAFETY: t describes `codes` and `values` (rows values each, stride 1),
    // input and output one array of one type with the same strides and one
    // setting: the library's in-place form; nothing else refers to `values`
    // while it runs.
    let status = unsafe { sys::VossFiltersRunGrouped(&t, filter.kind(), &period, &predict, 1) };
    Error::check(status)
}
