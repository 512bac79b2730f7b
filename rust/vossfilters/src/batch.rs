//! The batch calls: one series filtered whole.

use crate::raw::{expect_memory, run, CALL_LIMIT};
use crate::{Error, Filter};

// The batch calls of a filter given as a value.
impl Filter {
    /// The filter of `input`, as [`wide_band_pass`] or [`voss`] gives it.
    ///
    /// # Panics
    /// As [`voss`], if the library cannot have its working memory.
    ///
    /// ```
    /// use vossfilters::Filter;
    ///
    /// let output = Filter::WideBandPass { period: 20 }.apply(&[1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0]);
    /// assert_eq!(output.len(), 7);
    /// ```
    pub fn apply(self, input: &[f32]) -> Vec<f32> {
        let mut output = vec![0.0; input.len()];
        expect_memory(self.apply_into(input, &mut output));
        output
    }

    /// The filter of `input` into `output`, of the same length.
    ///
    /// ```
    /// use vossfilters::{Error, Filter};
    ///
    /// let mut output = [0.0; 3];
    /// let filter = Filter::Voss { period: 20, predict: 1 };
    /// assert_eq!(filter.apply_into(&[1.0, 2.0], &mut output), Err(Error::LengthMismatch { input: 2, output: 3 }));
    /// ```
    pub fn apply_into(self, input: &[f32], output: &mut [f32]) -> Result<(), Error> {
        Error::lengths(input.len(), output.len())?;
        // SAFETY: input and output are valid for their (equal) lengths, and
        // being a shared and a unique borrow they do not overlap.
        unsafe { run(self, input.as_ptr(), output.as_mut_ptr(), input.len(), CALL_LIMIT) }
    }

    /// The filter of `series` written over it, with the library's in-place
    /// rule: step `i` reads the value at `i - 2` after it was replaced by
    /// its output, so the result differs from [`Filter::apply`]'s. The
    /// errors are those of [`Filter::apply_into`] but the length's.
    ///
    /// ```
    /// use vossfilters::Filter;
    ///
    /// let mut series: Vec<f32> = (0..50).map(|i| i as f32).collect();
    /// Filter::WideBandPass { period: 10 }.apply_in_place(&mut series).unwrap();
    /// assert_eq!(&series[..5], &[0.0; 5]);
    /// ```
    pub fn apply_in_place(self, series: &mut [f32]) -> Result<(), Error> {
        let values = series.as_mut_ptr();
        // SAFETY: series is valid for its length; the library allows input
        // and output to be one array.
        unsafe { run(self, values, values, series.len(), CALL_LIMIT) }
    }
}

/// The band-pass of `input` around cycles of `period` samples
/// (`WideBandPassFilter`): +0.0 at indices 0 to 4, then the filter. A slice
/// longer than one call of the library takes (2^31 - 1 values) is filtered
/// whole, with the same floats.
///
/// Period 0 gives NaN from index 5 on; a negative period gives exactly the
/// output of its absolute value.
///
/// ```
/// let prices: Vec<f32> = (0..200).map(|i| 100.0 + (i as f32 * 0.314).sin()).collect();
/// let band = vossfilters::wide_band_pass(&prices, 20);
/// assert_eq!(band.len(), prices.len());
/// assert_eq!(&band[..5], &[0.0; 5]);
/// ```
pub fn wide_band_pass(input: &[f32], period: i32) -> Vec<f32> {
    Filter::WideBandPass { period }.apply(input)
}

/// [`wide_band_pass`] into `output`, which must have `input`'s length
/// (else [`Error::LengthMismatch`], nothing written).
///
/// ```
/// let input = [1.0, 2.0, 4.0, 8.0, 4.0, 2.0, 1.0, 2.0];
/// let mut output = [0.0; 8];
/// vossfilters::wide_band_pass_into(&input, 4, &mut output).unwrap();
/// assert_eq!(output.to_vec(), vossfilters::wide_band_pass(&input, 4));
/// ```
pub fn wide_band_pass_into(input: &[f32], period: i32, output: &mut [f32]) -> Result<(), Error> {
    Filter::WideBandPass { period }.apply_into(input, output)
}

/// [`wide_band_pass`] written over `series`, with the library's in-place
/// rule (step `i` reads index `i - 2` after its output replaced it, so the
/// values differ from [`wide_band_pass`]'s from index 7 on).
///
/// The only error is a series longer than 2^31 - 1 values whose stream the
/// heap refuses.
///
/// ```
/// let mut series: Vec<f32> = (0..40).map(|i| (i % 7) as f32).collect();
/// vossfilters::wide_band_pass_in_place(&mut series, 7).unwrap();
/// assert_eq!(&series[..5], &[0.0; 5]);
/// ```
pub fn wide_band_pass_in_place(series: &mut [f32], period: i32) -> Result<(), Error> {
    Filter::WideBandPass { period }.apply_in_place(series)
}

/// The Voss predictor of order `3 * predict` on the band-pass of `input`
/// (`Voss`): +0.0 at indices 0 to `3 * predict + 4`, then the predictor,
/// which leads a cycle near `period` by about `predict` samples. predict 0
/// gives 1.5 times the band-pass; predict -1 and below, zeros. A slice longer
/// than one call of the library takes is filtered whole, with the same
/// floats.
///
/// # Panics
/// If the library cannot have its working memory: only above predict 53,
/// which takes one heap block of at most `3 * predict + input.len()`
/// doubles. [`voss_into`] returns that as an error instead.
///
/// ```
/// let prices: Vec<f32> = (0..200).map(|i| 100.0 + (i as f32 * 0.314).sin()).collect();
/// let lead = vossfilters::voss(&prices, 20, 1);
/// assert_eq!(&lead[..8], &[0.0; 8]);
/// assert_ne!(lead[8], 0.0);
/// ```
pub fn voss(input: &[f32], period: i32, predict: i32) -> Vec<f32> {
    Filter::Voss { period, predict }.apply(input)
}

/// [`voss`] into `output`, which must have `input`'s length (else
/// [`Error::LengthMismatch`], nothing written). A working window that
/// cannot be had gives [`Error::NoMemory`] or [`Error::TooLarge`], with
/// `output` untouched.
///
/// ```
/// use vossfilters::Error;
///
/// let input = vec![1.0_f32; 30];
/// let mut output = vec![0.0_f32; 30];
/// vossfilters::voss_into(&input, 20, 2, &mut output).unwrap();
/// assert!(output.iter().all(|&v| v == 0.0)); // a constant has no cycle
/// assert_eq!(vossfilters::voss_into(&input, 20, 2, &mut output[..29]),
///            Err(Error::LengthMismatch { input: 30, output: 29 }));
/// ```
pub fn voss_into(input: &[f32], period: i32, predict: i32, output: &mut [f32]) -> Result<(), Error> {
    Filter::Voss { period, predict }.apply_into(input, output)
}

/// [`voss`] written over `series`, with the library's in-place rule (the
/// band-pass reads index `i - 2` after its output replaced it).
///
/// The errors are [`voss_into`]'s memory errors ([`Error::NoMemory`],
/// [`Error::TooLarge`], with `series` untouched); there is no length to
/// mismatch.
///
/// ```
/// let mut series: Vec<f32> = (0..60).map(|i| (i as f32 * 0.5).cos()).collect();
/// vossfilters::voss_in_place(&mut series, 12, 1).unwrap();
/// assert_eq!(&series[..8], &[0.0; 8]);
/// ```
pub fn voss_in_place(series: &mut [f32], period: i32, predict: i32) -> Result<(), Error> {
    Filter::Voss { period, predict }.apply_in_place(series)
}
