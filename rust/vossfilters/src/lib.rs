//! vossfilters: a wide band-pass filter and the Voss predictor for series of
//! 32-bit floats, the library's own C++ code built into this crate (through
//! `vossfilters-sys`), with a safe API.
//!
//! - Batch calls: [`wide_band_pass`] and [`voss`], their `_into` forms into
//!   a slice of the caller and their `_in_place` forms.
//! - Streams, fed one value or one block at a time: [`WideBandPassStream`]
//!   and [`VossStream`], which can be saved as bytes and restored.
//! - Many calls at once, in vector lanes: [`wide_band_pass_many`],
//!   [`voss_many`], the sweeps of periods [`wide_band_pass_sweep`] and
//!   [`voss_sweep`], and [`run_calls`] for calls of any mix.
//! - A long table by group (one row per symbol and bar, in any order):
//!   [`run_grouped`] and [`run_grouped_in_place`], each group's rows one
//!   series, of `f32` or `f64`.
//!
//! Every one of them gives the same floats, bit for bit, for the same
//! values and arguments: those of the library's batch calls, on every build
//! and processor, in every face of the library (C, Python, JavaScript, ...).
//! The arithmetic is IEEE double precision in a fixed order; each output is
//! the double rounded to the nearest float. Only which NaN comes out where a
//! NaN is the result is not fixed.
//!
//! ```
//! let prices: Vec<f32> = (0..300).map(|i| 100.0 + 5.0 * (i as f32 * 0.314).sin()).collect();
//! let band = vossfilters::wide_band_pass(&prices, 20);
//! let lead = vossfilters::voss(&prices, 20, 1);
//!
//! // The same floats, a bar at a time.
//! let mut stream = vossfilters::VossStream::new(20, 1)?;
//! let live: Vec<f32> = prices.iter().map(|&price| stream.update(price)).collect();
//! assert_eq!(live, lead);
//! # assert_eq!(band.len(), 300);
//! # Ok::<(), vossfilters::Error>(())
//! ```
#![deny(unsafe_op_in_unsafe_fn, missing_docs)]

mod batch;
mod error;
mod filter;
mod grouped;
mod many;
mod raw;
mod stream;

pub use batch::{voss, voss_in_place, voss_into, wide_band_pass, wide_band_pass_in_place, wide_band_pass_into};
pub use error::Error;
pub use filter::Filter;
pub use grouped::{run_grouped, run_grouped_in_place, GroupOptions, Value};
pub use many::{run_calls, voss_many, voss_sweep, wide_band_pass_many, wide_band_pass_sweep, Call};
pub use stream::{VossStream, WideBandPassStream};

/// The library's version, `"1.1.0"`: the crate's own.
///
/// ```
/// assert_eq!(vossfilters::VERSION, env!("CARGO_PKG_VERSION"));
/// ```
pub const VERSION: &str = vossfilters_sys::VOSSFILTERS_VERSION_STRING;

#[cfg(test)]
mod tests;
