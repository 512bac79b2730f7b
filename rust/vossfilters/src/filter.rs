//! The filters as values: which of the library's two, with its parameters.

use vossfilters_sys as sys;

/// One of the library's two filters with its parameters.
///
/// ```
/// use vossfilters::Filter;
///
/// let input: Vec<f32> = (0..100).map(|i| (i as f32 * 0.3).sin()).collect();
/// assert_eq!(Filter::Voss { period: 20, predict: 1 }.apply(&input), vossfilters::voss(&input, 20, 1));
/// ```
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum Filter {
    /// `WideBandPassFilter(input, period, ...)`.
    WideBandPass {
        /// The cycle length at the centre of the pass band, in samples.
        period: i32,
    },
    /// `Voss(input, period, predict, ...)`.
    Voss {
        /// As for the band-pass.
        period: i32,
        /// The lead in samples; the predictor's order is `3 * predict`.
        predict: i32,
    },
}

impl Filter {
    /// The kind the library's many-series calls and streams name it by.
    pub(crate) fn kind(self) -> i32 {
        match self {
            Filter::WideBandPass { .. } => sys::VOSSFILTERS_STREAM_WIDE_BAND_PASS,
            Filter::Voss { .. } => sys::VOSSFILTERS_STREAM_VOSS,
        }
    }

    pub(crate) fn period(self) -> i32 {
        match self {
            Filter::WideBandPass { period } | Filter::Voss { period, .. } => period,
        }
    }

    pub(crate) fn predict(self) -> i32 {
        match self {
            Filter::WideBandPass { .. } => 0,
            Filter::Voss { predict, .. } => predict,
        }
    }
}
