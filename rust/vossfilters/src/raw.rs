//! The library's C calls under the safe API: one series in one call (or
//! through a stream when it is longer than a call takes), and a stream in
//! the library's memory. The batch calls, the streams and the many-series
//! calls are built on these.

use std::ptr::{self, NonNull};

use vossfilters_sys as sys;

use crate::{Error, Filter};

/// The most values one call of the library takes (its counts are `int32_t`).
pub(crate) const CALL_LIMIT: usize = i32::MAX as usize;

/// Panics, for the forms that return a `Vec`, when the library could not have
/// its working memory.
pub(crate) fn expect_memory(result: Result<(), Error>) {
    if let Err(error) = result {
        panic!("vossfilters: {}", error);
    }
}

/// Filters `len` values of `input` into `output`; a series longer than
/// `limit` goes through a stream, a block of at most `limit` at a time,
/// which gives the same floats.
///
/// # Safety
/// `input` is valid for `len` reads and `output` for `len` writes; they are
/// one array or do not overlap.
pub(crate) unsafe fn run(
    filter: Filter,
    input: *const f32,
    output: *mut f32,
    len: usize,
    limit: usize,
) -> Result<(), Error> {
    if len == 0 {
        return Ok(());
    }
    if len <= limit {
        // SAFETY: the caller's contract, and len fits an int32_t.
        return unsafe { run_one(filter, input, output, len as i32) };
    }
    // Every predict below -1 gives what predict -1 gives (all zeros); the
    // stream takes -1 and refuses the others.
    let stream_filter = match filter {
        Filter::Voss { period, predict } if predict < -1 => Filter::Voss { period, predict: -1 },
        other => other,
    };
    let mut stream = RawStream::open(stream_filter)?;
    // SAFETY: the caller's contract.
    unsafe { stream.feed(input, output, len, limit) }
}

/// One call of the library.
///
/// # Safety
/// As [`run`], with `count` values.
unsafe fn run_one(filter: Filter, input: *const f32, output: *mut f32, count: i32) -> Result<(), Error> {
    match filter {
        Filter::WideBandPass { period } => {
            // SAFETY: the caller's contract; the band-pass takes no memory and
            // cannot fail.
            unsafe { sys::WideBandPassFilter(input, period, count, output) };
            Ok(())
        }
        Filter::Voss { period, predict } => {
            // Through the many-series call, which gives the batch call's floats
            // and says when a working window could not be had (the batch call
            // would leave the output untouched without a word).
            let mut call = sys::VossFiltersCall {
                input,
                output,
                kind: sys::VOSSFILTERS_STREAM_VOSS,
                period,
                predict,
                count,
                status: sys::VOSSFILTERS_STREAM_OK,
                values: sys::VOSSFILTERS_FLOAT32,
            };
            // SAFETY: one call record, valid for the call; its pointers follow
            // the caller's contract.
            Error::check(unsafe { sys::VossFiltersRunCalls(ptr::addr_of_mut!(call), 1) })
        }
    }
}

/// A stream the library opened in memory it took; closed and released on
/// drop.
pub(crate) struct RawStream {
    stream: NonNull<sys::VossFiltersStream>,
}

// SAFETY: the library keeps no global or thread-local state: a stream may be
// used from any thread, one at a time, which `&mut self` ensures for every
// call that changes it.
unsafe impl Send for RawStream {}

impl RawStream {
    /// Takes a stream the library made (`status` ok and `made` set).
    fn adopt(status: sys::VossFiltersStreamStatus, made: *mut sys::VossFiltersStream) -> Result<Self, Error> {
        Error::check(status)?;
        let stream = NonNull::new(made).ok_or(Error::NullPointer)?;
        Ok(RawStream { stream })
    }

    pub(crate) fn open(filter: Filter) -> Result<Self, Error> {
        let mut made = ptr::null_mut();
        let status = match filter {
            // SAFETY: `made` is a valid place for the new stream's pointer.
            Filter::WideBandPass { period } => unsafe { sys::VossFiltersWideBandPassStreamCreate(period, &mut made) },
            // SAFETY: as above.
            Filter::Voss { period, predict } => unsafe { sys::VossFiltersVossStreamCreate(period, predict, &mut made) },
        };
        Self::adopt(status, made)
    }

    pub(crate) fn restore(bytes: &[u8]) -> Result<Self, Error> {
        let mut made = ptr::null_mut();
        // SAFETY: the library reads nothing past `bytes.len()` bytes, and
        // `made` is a valid place for the new stream's pointer. (An empty
        // slice's pointer is dangling but not NULL, and nothing is read.)
        let status = unsafe { sys::VossFiltersStreamRestore(bytes.as_ptr().cast(), bytes.len(), &mut made) };
        Self::adopt(status, made)
    }

    /// The stream's kind, period and predict.
    pub(crate) fn parameters(&self) -> (i32, i32, i32) {
        let (mut kind, mut period, mut predict) = (0, 0, 0);
        // SAFETY: an open stream and three valid places for the answers.
        let status =
            unsafe { sys::VossFiltersStreamParameters(self.stream.as_ptr(), &mut kind, &mut period, &mut predict) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        (kind, period, predict)
    }

    pub(crate) fn update(&mut self, value: f32) -> f32 {
        let mut result = 0.0;
        // SAFETY: an open stream, used by this thread alone, and a valid place
        // for the result.
        let status = unsafe { sys::VossFiltersStreamUpdate(self.stream.as_ptr(), value, &mut result) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        result
    }

    pub(crate) fn peek(&mut self, value: f32) -> f32 {
        let mut result = 0.0;
        // SAFETY: as for update.
        let status = unsafe { sys::VossFiltersStreamPeek(self.stream.as_ptr(), value, &mut result) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        result
    }

    /// Feeds `len` values, a block of at most `limit` at a time (the
    /// library's counts are `int32_t`).
    ///
    /// # Safety
    /// `input` is valid for `len` reads and `output` for `len` writes; they
    /// are one array or do not overlap.
    pub(crate) unsafe fn feed(
        &mut self,
        input: *const f32,
        output: *mut f32,
        len: usize,
        limit: usize,
    ) -> Result<(), Error> {
        let limit = limit.clamp(1, CALL_LIMIT);
        let mut done = 0;
        while done < len {
            let block = (len - done).min(limit);
            // SAFETY: done + block <= len, so both blocks lie inside the
            // caller's arrays; block fits an int32_t. In place, the library
            // reads the two values it keeps for the next block after this
            // block is written, which the batch call's rule asks for.
            let status = unsafe {
                sys::VossFiltersStreamUpdateMany(self.stream.as_ptr(), input.add(done), block as i32, output.add(done))
            };
            Error::check(status)?;
            done += block;
        }
        Ok(())
    }

    pub(crate) fn update_many_into(&mut self, values: &[f32], output: &mut [f32]) -> Result<(), Error> {
        Error::lengths(values.len(), output.len())?;
        // SAFETY: a shared and a unique borrow of equal lengths.
        unsafe { self.feed(values.as_ptr(), output.as_mut_ptr(), values.len(), CALL_LIMIT) }
    }

    pub(crate) fn update_many_in_place(&mut self, values: &mut [f32]) {
        let at = values.as_mut_ptr();
        // SAFETY: one array, valid for its length, which the library allows.
        let result = unsafe { self.feed(at, at, values.len(), CALL_LIMIT) };
        debug_assert!(result.is_ok());
    }

    pub(crate) fn reset(&mut self) {
        // SAFETY: an open stream, used by this thread alone.
        let status = unsafe { sys::VossFiltersStreamReset(self.stream.as_ptr()) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
    }

    pub(crate) fn count(&self) -> u64 {
        let mut count = 0;
        // SAFETY: an open stream and a valid place for the answer.
        let status = unsafe { sys::VossFiltersStreamCount(self.stream.as_ptr(), &mut count) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        count as u64
    }

    pub(crate) fn is_ready(&self) -> bool {
        let mut ready = 0;
        // SAFETY: as for count.
        let status = unsafe { sys::VossFiltersStreamReady(self.stream.as_ptr(), &mut ready) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        ready != 0
    }

    pub(crate) fn save(&self) -> Vec<u8> {
        let mut size = 0;
        // SAFETY: as for count.
        let status = unsafe { sys::VossFiltersStreamSavedSize(self.stream.as_ptr(), &mut size) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        let mut bytes = vec![0u8; size];
        let mut written = 0;
        // SAFETY: `bytes` has room for `size` bytes, the saved size.
        let status = unsafe {
            sys::VossFiltersStreamSave(self.stream.as_ptr(), bytes.as_mut_ptr().cast(), bytes.len(), &mut written)
        };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
        bytes.truncate(written);
        bytes
    }

    pub(crate) fn try_clone(&self) -> Result<Self, Error> {
        let mut made = ptr::null_mut();
        // SAFETY: an open stream, only read, and a valid place for the copy.
        let status = unsafe { sys::VossFiltersStreamClone(self.stream.as_ptr(), &mut made) };
        Self::adopt(status, made)
    }

    /// Makes `self` a copy of `source` in its own memory when both have the
    /// same kind and parameters; false (nothing changed) otherwise.
    pub(crate) fn copy_from(&mut self, source: &RawStream) -> bool {
        // SAFETY: two open streams, distinct since `self` is borrowed
        // uniquely; the source is only read.
        let status = unsafe { sys::VossFiltersStreamCopy(source.stream.as_ptr(), self.stream.as_ptr()) };
        status == sys::VOSSFILTERS_STREAM_OK
    }
}

impl Drop for RawStream {
    fn drop(&mut self) {
        // SAFETY: the stream is open and this is its only owner; it is not
        // used again.
        let status = unsafe { sys::VossFiltersStreamDestroy(self.stream.as_ptr()) };
        debug_assert_eq!(status, sys::VOSSFILTERS_STREAM_OK);
    }
}
