//! Many calls at once (`VossFiltersRunCalls`): a universe of symbols, the
//! columns of a wide table, or a sweep of periods, run together in vector
//! lanes, each output exactly the floats of its call alone.

use std::fmt;
use std::marker::PhantomData;

use vossfilters_sys as sys;

use crate::raw::{expect_memory, run, CALL_LIMIT};
use crate::{Error, Filter};

/// One call of [`run_calls`]: a filter, its input and its output, which
/// are one slice for a call in place.
///
/// ```
/// use vossfilters::{Call, Filter};
///
/// let input = [1.0, 2.0, 3.0];
/// let mut output = [0.0; 3];
/// let call = Call::new(Filter::WideBandPass { period: 10 }, &input, &mut output).unwrap();
/// assert_eq!(call.result(), Ok(()));
/// ```
pub struct Call<'a> {
    filter: Filter,
    input: *const f32,
    output: *mut f32,
    len: usize,
    result: Result<(), Error>,
    _borrows: PhantomData<(&'a [f32], &'a mut [f32])>,
}

impl fmt::Debug for Call<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Call")
            .field("filter", &self.filter)
            .field("len", &self.len)
            .field("in_place", &std::ptr::eq(self.input, self.output))
            .field("result", &self.result)
            .finish()
    }
}

// SAFETY: a call holds a shared borrow of its input and a unique borrow of
// its output (or a unique borrow of one slice in place), which may move to
// another thread as the borrows themselves may.
unsafe impl Send for Call<'_> {}

impl<'a> Call<'a> {
    /// A call of `filter` from `input` into `output`, which must have the
    /// same length (else [`Error::LengthMismatch`]).
    ///
    /// ```
    /// use vossfilters::{Call, Error, Filter};
    ///
    /// let mut output = [0.0; 2];
    /// let call = Call::new(Filter::Voss { period: 20, predict: 1 }, &[1.0, 2.0, 3.0], &mut output);
    /// assert_eq!(call.err(), Some(Error::LengthMismatch { input: 3, output: 2 }));
    /// ```
    pub fn new(filter: Filter, input: &'a [f32], output: &'a mut [f32]) -> Result<Self, Error> {
        Error::lengths(input.len(), output.len())?;
        Ok(Call {
            filter,
            input: input.as_ptr(),
            output: output.as_mut_ptr(),
            len: input.len(),
            result: Ok(()),
            _borrows: PhantomData,
        })
    }

    /// A call of `filter` that writes over `series`, with the batch call's
    /// in-place rule.
    ///
    /// ```
    /// use vossfilters::{Call, Filter};
    ///
    /// let mut series = vec![1.0_f32; 20];
    /// let mut calls = [Call::in_place(Filter::Voss { period: 10, predict: 1 }, &mut series)];
    /// vossfilters::run_calls(&mut calls).unwrap();
    /// ```
    pub fn in_place(filter: Filter, series: &'a mut [f32]) -> Self {
        let values = series.as_mut_ptr();
        Call { filter, input: values, output: values, len: series.len(), result: Ok(()), _borrows: PhantomData }
    }

    /// What happened to this call in the last [`run_calls`]: `Ok` when its
    /// output holds the batch call's floats (and before any run), else the
    /// error, with the output untouched.
    ///
    /// ```
    /// use vossfilters::{Call, Filter};
    ///
    /// let mut output = [0.0; 4];
    /// let mut calls = [Call::new(Filter::WideBandPass { period: 4 }, &[1.0; 4], &mut output).unwrap()];
    /// vossfilters::run_calls(&mut calls).unwrap();
    /// assert!(calls[0].result().is_ok());
    /// ```
    pub fn result(&self) -> Result<(), Error> {
        self.result
    }

    /// The call's filter.
    ///
    /// ```
    /// use vossfilters::{Call, Filter};
    ///
    /// let mut series = [0.0; 3];
    /// let call = Call::in_place(Filter::WideBandPass { period: 9 }, &mut series);
    /// assert_eq!(call.filter(), Filter::WideBandPass { period: 9 });
    /// ```
    pub fn filter(&self) -> Filter {
        self.filter
    }
}

/// Runs the calls together: those that gain from it in vector lanes (2 with
/// SSE2, 4 with AVX, 8 with AVX-512, chosen at run time), each output exactly
/// the floats its call alone gives, edges included. The calls may differ in
/// filter and length. A call that fails (only a Voss window above predict 53
/// that cannot be had) leaves its output untouched and the others still run;
/// the result is the first failure in the order of `calls`, and each call's
/// own is in [`Call::result`].
///
/// ```
/// use vossfilters::{Call, Filter};
///
/// let a: Vec<f32> = (0..300).map(|i| (i as f32 * 0.21).sin()).collect();
/// let b: Vec<f32> = (0..200).map(|i| (i as f32 * 0.37).cos()).collect();
/// let (mut out_a, mut out_b) = (vec![0.0; 300], vec![0.0; 200]);
/// let mut calls = [
///     Call::new(Filter::Voss { period: 20, predict: 1 }, &a, &mut out_a).unwrap(),
///     Call::new(Filter::WideBandPass { period: 12 }, &b, &mut out_b).unwrap(),
/// ];
/// vossfilters::run_calls(&mut calls).unwrap();
/// drop(calls);
/// assert_eq!(out_a, vossfilters::voss(&a, 20, 1));
/// assert_eq!(out_b, vossfilters::wide_band_pass(&b, 12));
/// ```
pub fn run_calls(calls: &mut [Call<'_>]) -> Result<(), Error> {
    run_calls_limited(calls, CALL_LIMIT, CALL_LIMIT)
}

/// [`run_calls`] with at most `calls_limit` calls to one call of the library
/// and series of more than `count_limit` values run alone, through streams
/// (the library's limits are both 2^31 - 1).
pub(crate) fn run_calls_limited(calls: &mut [Call<'_>], calls_limit: usize, count_limit: usize) -> Result<(), Error> {
    let mut records = Vec::new();
    for group in calls.chunks_mut(calls_limit.max(1)) {
        records.clear();
        records.extend(group.iter().filter(|c| c.len <= count_limit).map(|c| sys::VossFiltersCall {
            input: c.input,
            output: c.output,
            kind: c.filter.kind(),
            period: c.filter.period(),
            predict: c.filter.predict(),
            count: c.len as i32,
            status: sys::VOSSFILTERS_STREAM_OK,
            values: sys::VOSSFILTERS_FLOAT32,
        }));
        // SAFETY: every record points into the borrows of its call, valid for
        // its count; outputs of different calls are distinct unique borrows,
        // and an input is another call's output never (shared and unique
        // borrows do not meet) and its own output only in place, which the
        // library allows. The number of records fits an int32_t.
        let status = unsafe { sys::VossFiltersRunCalls(records.as_mut_ptr(), records.len() as i32) };
        debug_assert!(status != sys::VOSSFILTERS_STREAM_ERROR_ARGUMENT && status != sys::VOSSFILTERS_STREAM_ERROR_NULL);
        let mut statuses = records.iter().map(|r| r.status);
        for call in group.iter_mut() {
            call.result = if call.len <= count_limit {
                Error::check(statuses.next().unwrap_or(sys::VOSSFILTERS_STREAM_OK))
            } else {
                // SAFETY: as above, for this call alone.
                unsafe { run(call.filter, call.input, call.output, call.len, count_limit) }
            };
        }
    }
    calls.iter().map(|c| c.result).find(|r| r.is_err()).unwrap_or(Ok(()))
}

/// Each input filtered by `filter`, run together.
fn many(inputs: &[&[f32]], filters: &mut dyn Iterator<Item = Filter>) -> Vec<Vec<f32>> {
    let mut outputs: Vec<Vec<f32>> = inputs.iter().map(|input| vec![0.0; input.len()]).collect();
    let mut calls: Vec<Call<'_>> = inputs
        .iter()
        .zip(outputs.iter_mut())
        .zip(filters)
        .map(|((input, output), filter)| Call::new(filter, input, output).expect("outputs have their inputs' lengths"))
        .collect();
    expect_memory(run_calls(&mut calls));
    drop(calls);
    outputs
}

/// The band-pass of every series, run together: a universe of symbols or
/// the columns of a table. Each output is exactly [`wide_band_pass`]'s.
///
/// [`wide_band_pass`]: crate::wide_band_pass
///
/// ```
/// let a = vec![1.0_f32, 3.0, 2.0, 5.0, 4.0, 6.0, 5.0, 8.0];
/// let b = vec![9.0_f32, 7.0, 8.0, 6.0, 7.0, 5.0];
/// let outputs = vossfilters::wide_band_pass_many(&[&a, &b], 4);
/// assert_eq!(outputs[0], vossfilters::wide_band_pass(&a, 4));
/// assert_eq!(outputs[1], vossfilters::wide_band_pass(&b, 4));
/// ```
pub fn wide_band_pass_many(inputs: &[&[f32]], period: i32) -> Vec<Vec<f32>> {
    many(inputs, &mut std::iter::repeat(Filter::WideBandPass { period }))
}

/// The Voss predictor of every series, run together. Each output is exactly
/// [`voss`]'s.
///
/// # Panics
/// As [`voss`]; [`run_calls`] returns the error instead.
///
/// [`voss`]: crate::voss
///
/// ```
/// let series: Vec<Vec<f32>> = (1..=3).map(|k| (0..100).map(|i| (i * k) as f32 % 7.0).collect()).collect();
/// let inputs: Vec<&[f32]> = series.iter().map(Vec::as_slice).collect();
/// let outputs = vossfilters::voss_many(&inputs, 14, 2);
/// for (input, output) in inputs.iter().zip(&outputs) {
///     assert_eq!(*output, vossfilters::voss(input, 14, 2));
/// }
/// ```
pub fn voss_many(inputs: &[&[f32]], period: i32, predict: i32) -> Vec<Vec<f32>> {
    many(inputs, &mut std::iter::repeat(Filter::Voss { period, predict }))
}

/// The band-pass of one series for each period of a sweep, run together.
///
/// ```
/// let series: Vec<f32> = (0..400).map(|i| (i as f32 * 0.1).sin()).collect();
/// let periods: Vec<i32> = (10..=40).collect();
/// let bands = vossfilters::wide_band_pass_sweep(&series, &periods);
/// assert_eq!(bands.len(), periods.len());
/// assert_eq!(bands[5], vossfilters::wide_band_pass(&series, 15));
/// ```
pub fn wide_band_pass_sweep(input: &[f32], periods: &[i32]) -> Vec<Vec<f32>> {
    let inputs = vec![input; periods.len()];
    many(&inputs, &mut periods.iter().map(|&period| Filter::WideBandPass { period }))
}

/// The Voss predictor of one series for each period of a sweep, with one
/// predict, run together.
///
/// # Panics
/// As [`voss`](crate::voss).
///
/// ```
/// let series: Vec<f32> = (0..400).map(|i| (i as f32 * 0.1).sin()).collect();
/// let leads = vossfilters::voss_sweep(&series, &[10, 20, 30], 1);
/// assert_eq!(leads[1], vossfilters::voss(&series, 20, 1));
/// ```
pub fn voss_sweep(input: &[f32], periods: &[i32], predict: i32) -> Vec<Vec<f32>> {
    let inputs = vec![input; periods.len()];
    many(&inputs, &mut periods.iter().map(|&period| Filter::Voss { period, predict }))
}
