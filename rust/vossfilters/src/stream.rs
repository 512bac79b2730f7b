//! The streams: the filters fed one value or one block at a time.

use std::fmt;

use vossfilters_sys as sys;

use crate::raw::{expect_memory, RawStream};
use crate::{Error, Filter};

macro_rules! stream_methods {
    ($name:ident, $open:literal) => {
        impl $name {
            /// Feeds one value and gives the float the batch call writes at
            /// this index.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// let first = stream.update(100.0);
            /// assert_eq!(first, 0.0); // the leading zeros
            /// assert_eq!(stream.count(), 1);
            /// ```
            pub fn update(&mut self, value: f32) -> f32 {
                self.raw.update(value)
            }

            /// Feeds a block of values and gives their outputs: the same
            /// floats as [`update`](Self::update) value by value, at the
            /// batch call's speed, for a block of any length.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// let values: Vec<f32> = (0..30).map(|i| (i as f32).sin()).collect();
            /// let outputs = stream.update_many(&values);
            /// assert_eq!(outputs.len(), 30);
            /// assert_eq!(stream.count(), 30);
            /// ```
            pub fn update_many(&mut self, values: &[f32]) -> Vec<f32> {
                let mut output = vec![0.0; values.len()];
                expect_memory(self.raw.update_many_into(values, &mut output));
                output
            }

            /// [`update_many`](Self::update_many) into `output`, which must
            /// have the length of `values` (else
            /// [`Error::LengthMismatch`](crate::Error::LengthMismatch), with
            /// nothing fed).
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// let mut output = [1.0; 3];
            /// stream.update_many_into(&[1.0, 2.0, 3.0], &mut output).unwrap();
            /// assert_eq!(output, [0.0; 3]);
            /// assert!(stream.update_many_into(&[1.0], &mut output).is_err());
            /// assert_eq!(stream.count(), 3);
            /// ```
            pub fn update_many_into(&mut self, values: &[f32], output: &mut [f32]) -> Result<(), crate::Error> {
                self.raw.update_many_into(values, output)
            }

            /// Feeds `values` and writes their outputs over them, with the
            /// batch call's in-place rule across the blocks too: the series
            /// fed block by block this way gives what the in-place batch
            /// call gives.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// let mut values = vec![2.0_f32; 10];
            /// stream.update_many_in_place(&mut values);
            /// assert_eq!(stream.count(), 10);
            /// ```
            pub fn update_many_in_place(&mut self, values: &mut [f32]) {
                self.raw.update_many_in_place(values)
            }

            /// What [`update`](Self::update) would give for `value`, leaving
            /// the stream as it was: for a bar that is still forming.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// stream.update_many(&[1.0, 3.0, 2.0, 5.0, 4.0, 6.0, 3.0, 7.0, 1.0, 9.0]);
            /// let forming = stream.peek(8.0);
            /// assert_eq!(stream.count(), 10);
            /// assert_eq!(stream.update(8.0).to_bits(), forming.to_bits());
            /// ```
            pub fn peek(&mut self, value: f32) -> f32 {
                self.raw.peek(value)
            }

            /// Back to the state of a stream just opened with the same
            /// arguments.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// stream.update_many(&[1.0; 12]);
            /// stream.reset();
            /// assert_eq!(stream.count(), 0);
            /// ```
            pub fn reset(&mut self) {
                self.raw.reset()
            }

            /// The number of values fed so far.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// stream.update(1.0);
            /// stream.update_many(&[2.0, 3.0]);
            /// assert_eq!(stream.count(), 3);
            /// ```
            pub fn count(&self) -> u64 {
                self.raw.count()
            }

            /// True once the warm-up is over: once the values fed are more
            /// than the leading zeros.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// assert!(!stream.is_ready());
            /// stream.update_many(&[1.0; 100]);
            /// assert!(stream.is_ready());
            /// ```
            pub fn is_ready(&self) -> bool {
                self.raw.is_ready()
            }

            /// The period the stream was opened with.
            ///
            /// ```
            #[doc = concat!("let stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// assert_eq!(stream.period(), 20);
            /// ```
            pub fn period(&self) -> i32 {
                self.raw.parameters().1
            }

            /// The stream as bytes that are the same on every build
            /// (little-endian, "VFST", a format version, the kind and the
            /// parameters, a CRC-32): [`restore`](Self::restore)d on this or
            /// any other build, in any of the library's faces, it goes on
            /// exactly as this one.
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// stream.update_many(&[1.0, 2.0, 3.0]);
            /// let bytes = stream.save();
            /// assert_eq!(&bytes[..4], b"VFST");
            /// ```
            pub fn save(&self) -> Vec<u8> {
                self.raw.save()
            }

            /// A stream from [`save`](Self::save)d bytes, going on exactly as
            /// the saved one. Bytes too short, altered or inconsistent give
            /// [`Error::Corrupt`](crate::Error::Corrupt), bytes that are not a
            /// saved stream [`Error::NotAStream`](crate::Error::NotAStream),
            /// another format version [`Error::Version`](crate::Error::Version),
            /// and a saved stream of the other kind
            /// [`Error::Mismatch`](crate::Error::Mismatch).
            ///
            /// ```
            /// use vossfilters::Error;
            #[doc = concat!("use vossfilters::", stringify!($name), ";")]
            ///
            #[doc = concat!("let mut stream = ", stringify!($name), "::new(", $open, ").unwrap();")]
            /// stream.update_many(&[5.0, 1.0, 4.0, 2.0, 3.0, 6.0]);
            #[doc = concat!("let mut copy = ", stringify!($name), "::restore(&stream.save()).unwrap();")]
            /// assert_eq!(copy.update(7.0).to_bits(), stream.update(7.0).to_bits());
            #[doc = concat!("assert_eq!(", stringify!($name), "::restore(b\"not a stream\").unwrap_err(), Error::NotAStream);")]
            /// ```
            pub fn restore(bytes: &[u8]) -> Result<Self, crate::Error> {
                let raw = RawStream::restore(bytes)?;
                if raw.parameters().0 != Self::KIND {
                    return Err(crate::Error::Mismatch);
                }
                Ok($name { raw })
            }

            /// A copy of the stream, or the error of a heap that refuses it
            /// ([`Clone::clone`] panics then).
            ///
            /// ```
            #[doc = concat!("let mut stream = vossfilters::", stringify!($name), "::new(", $open, ").unwrap();")]
            /// stream.update_many(&[1.0, 2.0]);
            /// let copy = stream.try_clone().unwrap();
            /// assert_eq!(copy.count(), 2);
            /// ```
            pub fn try_clone(&self) -> Result<Self, crate::Error> {
                Ok($name { raw: self.raw.try_clone()? })
            }
        }

        impl Clone for $name {
            /// A copy of the stream, going on exactly as this one.
            ///
            /// # Panics
            /// If the heap refuses the copy's state.
            fn clone(&self) -> Self {
                match self.try_clone() {
                    Ok(copy) => copy,
                    Err(error) => panic!("vossfilters: {}", error),
                }
            }

            /// Copies `source` into this stream's own memory when both have
            /// the same parameters.
            fn clone_from(&mut self, source: &Self) {
                if !self.raw.copy_from(&source.raw) {
                    *self = source.clone();
                }
            }
        }

        impl fmt::Debug for $name {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                let (_, period, predict) = self.raw.parameters();
                let mut out = f.debug_struct(stringify!($name));
                out.field("period", &period);
                if Self::KIND == sys::VOSSFILTERS_STREAM_VOSS {
                    out.field("predict", &predict);
                }
                out.field("count", &self.count()).finish()
            }
        }
    };
}

/// The band-pass of [`wide_band_pass`](crate::wide_band_pass), fed one value
/// or one block at a time: fed a series in order, in any split into values
/// and blocks, it gives exactly the floats of the batch call, bit for bit.
///
/// A stream is `Send` (it may move to another thread) and released on drop.
///
/// ```
/// use vossfilters::WideBandPassStream;
///
/// let series: Vec<f32> = (0..100).map(|i| (i as f32 * 0.2).sin()).collect();
/// let mut stream = WideBandPassStream::new(20).unwrap();
/// let mut outputs = stream.update_many(&series[..60]);
/// for &value in &series[60..] {
///     outputs.push(stream.update(value));
/// }
/// assert_eq!(outputs, vossfilters::wide_band_pass(&series, 20));
/// ```
pub struct WideBandPassStream {
    raw: RawStream,
}

impl WideBandPassStream {
    const KIND: i32 = sys::VOSSFILTERS_STREAM_WIDE_BAND_PASS;

    /// A new stream of the band-pass around cycles of `period` samples. The
    /// only error is a heap that refuses its state (112 bytes).
    ///
    /// ```
    /// let stream = vossfilters::WideBandPassStream::new(20).unwrap();
    /// assert_eq!(stream.count(), 0);
    /// ```
    pub fn new(period: i32) -> Result<Self, Error> {
        Ok(WideBandPassStream { raw: RawStream::open(Filter::WideBandPass { period })? })
    }
}

stream_methods!(WideBandPassStream, "20");

/// The predictor of [`voss`](crate::voss), fed one value or one block at a
/// time: fed a series in order, in any split into values and blocks, it
/// gives exactly the floats of the batch call, bit for bit.
///
/// A stream is `Send` (it may move to another thread) and released on drop.
/// Its state is 1.2 KiB at predict 1 and 2.9 KiB at predict 30 on 64 bits.
///
/// ```
/// use vossfilters::VossStream;
///
/// let series: Vec<f32> = (0..100).map(|i| (i as f32 * 0.3).sin()).collect();
/// let mut stream = VossStream::new(20, 1).unwrap();
/// let mut outputs: Vec<f32> = series[..50].iter().map(|&v| stream.update(v)).collect();
/// let saved = stream.save(); // e.g. to a file, between two runs
/// let mut stream = VossStream::restore(&saved).unwrap();
/// outputs.extend(stream.update_many(&series[50..]));
/// assert_eq!(outputs, vossfilters::voss(&series, 20, 1));
/// ```
pub struct VossStream {
    raw: RawStream,
}

impl VossStream {
    const KIND: i32 = sys::VOSSFILTERS_STREAM_VOSS;

    /// A new stream of the Voss predictor of order `3 * predict` on the
    /// band-pass around cycles of `period` samples. predict -1 gives a
    /// stream of zeros (as the batch call); below -1 is
    /// [`Error::InvalidArgument`]. A state too large to represent is
    /// [`Error::TooLarge`], one the heap refuses [`Error::NoMemory`].
    ///
    /// ```
    /// use vossfilters::{Error, VossStream};
    ///
    /// assert!(VossStream::new(20, 1).is_ok());
    /// assert_eq!(VossStream::new(20, -2).unwrap_err(), Error::InvalidArgument);
    /// ```
    pub fn new(period: i32, predict: i32) -> Result<Self, Error> {
        Ok(VossStream { raw: RawStream::open(Filter::Voss { period, predict })? })
    }

    /// The predict the stream was opened with.
    ///
    /// ```
    /// let stream = vossfilters::VossStream::new(20, 2).unwrap();
    /// assert_eq!(stream.predict(), 2);
    /// ```
    pub fn predict(&self) -> i32 {
        self.raw.parameters().2
    }
}

stream_methods!(VossStream, "20, 1");
