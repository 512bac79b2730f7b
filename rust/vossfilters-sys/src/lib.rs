//! Raw declarations of the vossfilters C API: `vossfilters.h` (the two batch
//! entry points, [`WideBandPassFilter`] and [`Voss`]) and
//! `vossfilters_stream.h` (the streams, the many-series calls and
//! [`VossFiltersStreamStatusText`]), written by hand from the headers; a test
//! of this crate holds them to the headers' functions, constants and types.
//!
//! The build compiles the library's own C++ sources (shipped inside this
//! crate) into a static archive with the flags that keep its bits: no
//! fast-math, no fused multiply-adds, SSE2 doubles on 32-bit x86. The
//! `system` feature links the installed library instead, found with
//! pkg-config.
//!
//! Every function here is `unsafe` to call: the contracts are those of the
//! headers, which the crate `vossfilters` wraps in a safe API. Read the
//! headers for each function's full contract; the headers' folder is given
//! to crates that depend on this one as `DEP_VOSSFILTERS_INCLUDE`.
//!
//! ```
//! use vossfilters_sys::{Voss, VossFiltersStreamStatusText, VOSSFILTERS_STREAM_ERROR_CORRUPT};
//!
//! let input: Vec<f32> = (0..50).map(|i| (i % 10) as f32).collect();
//! let mut output = vec![0.0_f32; input.len()];
//! // SAFETY: input and output hold 50 floats each and do not overlap.
//! unsafe { Voss(input.as_ptr(), 10, 1, 50, output.as_mut_ptr()) };
//! assert_eq!(&output[..8], &[0.0; 8]);
//!
//! // SAFETY: the library's status texts are static and NUL-terminated.
//! let text = unsafe { std::ffi::CStr::from_ptr(VossFiltersStreamStatusText(VOSSFILTERS_STREAM_ERROR_CORRUPT)) };
//! assert_eq!(text.to_str(), Ok("saved stream is truncated, altered or inconsistent"));
//! ```
#![allow(non_snake_case)]

use std::marker::{PhantomData, PhantomPinned};
pub use std::os::raw::{c_char, c_void};

// ---- vossfilters.h -------------------------------------------------------

/// The library's major version (`VOSSFILTERS_VERSION_MAJOR`).
pub const VOSSFILTERS_VERSION_MAJOR: i32 = 1;
/// The library's minor version (`VOSSFILTERS_VERSION_MINOR`).
pub const VOSSFILTERS_VERSION_MINOR: i32 = 1;
/// The library's patch version (`VOSSFILTERS_VERSION_PATCH`).
pub const VOSSFILTERS_VERSION_PATCH: i32 = 0;
/// The library's version (`VOSSFILTERS_VERSION_STRING`).
pub const VOSSFILTERS_VERSION_STRING: &str = "1.1.0";

/// `VossFiltersWideBandPassFilterFn`: a pointer to [`WideBandPassFilter`],
/// for hosts that look it up at run time.
pub type VossFiltersWideBandPassFilterFn =
    Option<unsafe extern "C" fn(input: *const f32, period: i32, count: i32, output: *mut f32)>;
/// `VossFiltersVossFn`: a pointer to [`Voss`].
pub type VossFiltersVossFn =
    Option<unsafe extern "C" fn(input: *const f32, period: i32, predict: i32, count: i32, output: *mut f32)>;

extern "C" {
    /// Two-pole band-pass filter of relative bandwidth 0.25 centred on cycles
    /// of `period` samples: writes exactly `output[0 .. count)`, +0.0 at
    /// indices 0 to 4. `count <= 0` touches nothing. `input` and `output` may
    /// be one array (see the header for what that gives).
    pub fn WideBandPassFilter(input: *const f32, period: i32, count: i32, output: *mut f32);
    /// The Voss predictor of order `3 * predict` applied to the band-pass:
    /// writes exactly `output[0 .. count)`, +0.0 at indices 0 to
    /// `3 * predict + 4`. Above predict 53 it takes a heap block; if that
    /// cannot be had, `output` is left untouched (the many-series call
    /// [`VossFiltersRunCalls`] reports that case).
    pub fn Voss(input: *const f32, period: i32, predict: i32, count: i32, output: *mut f32);
}

// ---- vossfilters_stream.h ------------------------------------------------

/// What a stream function did (`VossFiltersStreamStatus`): 0 is
/// [`VOSSFILTERS_STREAM_OK`].
pub type VossFiltersStreamStatus = i32;
/// Success.
pub const VOSSFILTERS_STREAM_OK: VossFiltersStreamStatus = 0;
/// A pointer argument is NULL.
pub const VOSSFILTERS_STREAM_ERROR_NULL: VossFiltersStreamStatus = 1;
/// predict <= -2, count < 0, or not an open stream.
pub const VOSSFILTERS_STREAM_ERROR_ARGUMENT: VossFiltersStreamStatus = 2;
/// The state's size cannot be represented.
pub const VOSSFILTERS_STREAM_ERROR_TOO_LARGE: VossFiltersStreamStatus = 3;
/// The heap refused the state.
pub const VOSSFILTERS_STREAM_ERROR_NO_MEMORY: VossFiltersStreamStatus = 4;
/// The memory or byte buffer given is too small.
pub const VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER: VossFiltersStreamStatus = 5;
/// The memory given is not aligned to 8 bytes.
pub const VOSSFILTERS_STREAM_ERROR_ALIGNMENT: VossFiltersStreamStatus = 6;
/// Copy between streams of other kinds or parameters.
pub const VOSSFILTERS_STREAM_ERROR_MISMATCH: VossFiltersStreamStatus = 7;
/// Restore: the bytes are not a saved stream.
pub const VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM: VossFiltersStreamStatus = 8;
/// Restore: saved in another format version.
pub const VOSSFILTERS_STREAM_ERROR_VERSION: VossFiltersStreamStatus = 9;
/// Restore: short, altered or inconsistent bytes.
pub const VOSSFILTERS_STREAM_ERROR_CORRUPT: VossFiltersStreamStatus = 10;
/// Grouped runs: a group code below -1 or not below the number of groups.
pub const VOSSFILTERS_STREAM_ERROR_GROUP_CODE: VossFiltersStreamStatus = 11;

/// The band-pass kind of stream and call.
pub const VOSSFILTERS_STREAM_WIDE_BAND_PASS: i32 = 1;
/// The Voss kind of stream and call.
pub const VOSSFILTERS_STREAM_VOSS: i32 = 2;

/// The version of the saved bytes' format this library writes and reads.
pub const VOSSFILTERS_STREAM_FORMAT_VERSION: i32 = 1;

/// An open stream; its layout is the library's own, so it is only ever
/// handled through a pointer.
#[repr(C)]
pub struct VossFiltersStream {
    _opaque: [u8; 0],
    _not_send_sync_or_unpin: PhantomData<(*mut u8, PhantomPinned)>,
}

/// A many-series call's values are floats in and out.
pub const VOSSFILTERS_FLOAT32: i32 = 0;
/// A many-series call's input points to doubles.
pub const VOSSFILTERS_INPUT_FLOAT64: i32 = 1;
/// A many-series call's output points to doubles.
pub const VOSSFILTERS_OUTPUT_FLOAT64: i32 = 2;
/// A many-series call's input and output point to doubles.
pub const VOSSFILTERS_FLOAT64: i32 = VOSSFILTERS_INPUT_FLOAT64 | VOSSFILTERS_OUTPUT_FLOAT64;

/// One call of a batch for [`VossFiltersRunCalls`]. The library reads every
/// field but `status`, and writes `status` and the output only.
#[repr(C)]
#[derive(Debug, Clone, Copy)]
pub struct VossFiltersCall {
    /// `count` values, only read; may be `output`.
    pub input: *const f32,
    /// Room for `count` values.
    pub output: *mut f32,
    /// [`VOSSFILTERS_STREAM_WIDE_BAND_PASS`] or [`VOSSFILTERS_STREAM_VOSS`].
    pub kind: i32,
    /// The period, as for the batch calls.
    pub period: i32,
    /// Voss only; not read for the band-pass.
    pub predict: i32,
    /// `<= 0`: nothing read or written, status ok.
    pub count: i32,
    /// Written: what happened to this call.
    pub status: VossFiltersStreamStatus,
    /// [`VOSSFILTERS_FLOAT32`] (0: floats in and out), or
    /// [`VOSSFILTERS_INPUT_FLOAT64`] and/or [`VOSSFILTERS_OUTPUT_FLOAT64`]:
    /// that pointer, cast to the field's type, points to doubles.
    pub values: i32,
}

/// [`VossFiltersGroups::flags`]: each group's series starts at its first
/// value that is not NaN; its rows before that are written NaN.
pub const VOSSFILTERS_GROUPS_FROM_FIRST_VALID: i32 = 1;
/// [`VossFiltersGroups::flags`]: each series' warm-up (the leading zeros of
/// its own call: 5, or `3 * predict + 5` for Voss, every value for predict
/// <= -1) is written NaN.
pub const VOSSFILTERS_GROUPS_WARM_UP_NAN: i32 = 2;

/// A long table for [`VossFiltersRunGrouped`]: one group code per row, value
/// columns and outputs by strides counted in elements. The library only
/// reads it.
#[repr(C)]
#[derive(Debug, Clone, Copy)]
pub struct VossFiltersGroups {
    /// Rows of the table.
    pub rows: i64,
    /// One per row: its group, `0 .. groups`, or -1 for a row of no group.
    pub codes: *const i32,
    /// How many groups the codes name (>= 0).
    pub groups: i32,
    /// The call filters groups `firstGroup .. endGroup`; rows of code -1 are
    /// written by the call whose range holds group 0 (or, with no groups,
    /// by the call).
    pub firstGroup: i32,
    /// The end of the call's range of groups.
    pub endGroup: i32,
    /// [`VOSSFILTERS_FLOAT32`], [`VOSSFILTERS_INPUT_FLOAT64`],
    /// [`VOSSFILTERS_OUTPUT_FLOAT64`] or [`VOSSFILTERS_FLOAT64`].
    pub values: i32,
    /// `VOSSFILTERS_GROUPS_*`, or 0.
    pub flags: i32,
    /// Value columns, each filtered by the same groups.
    pub columns: i32,
    /// Value of row r, column c: `input[r * inputRowStride + c * inputColumnStride]`.
    pub input: *const c_void,
    /// Elements between rows of the input.
    pub inputRowStride: isize,
    /// Elements between columns of the input.
    pub inputColumnStride: isize,
    /// Result of row r, column c, setting k: `output[r * outputRowStride +
    /// c * outputColumnStride + k * outputSettingStride]`.
    pub output: *mut c_void,
    /// Elements between rows of the output.
    pub outputRowStride: isize,
    /// Elements between columns of the output.
    pub outputColumnStride: isize,
    /// Elements between settings of the output.
    pub outputSettingStride: isize,
}

/// `VossFiltersStreamUpdateFn`: a pointer to [`VossFiltersStreamUpdate`].
pub type VossFiltersStreamUpdateFn = Option<
    unsafe extern "C" fn(stream: *mut VossFiltersStream, value: f32, result: *mut f32) -> VossFiltersStreamStatus,
>;
/// `VossFiltersStreamUpdateManyFn`: a pointer to [`VossFiltersStreamUpdateMany`].
pub type VossFiltersStreamUpdateManyFn = Option<
    unsafe extern "C" fn(
        stream: *mut VossFiltersStream,
        input: *const f32,
        count: i32,
        output: *mut f32,
    ) -> VossFiltersStreamStatus,
>;

extern "C" {
    // Opening and closing.

    /// The bytes a band-pass stream of this period needs, for
    /// [`VossFiltersWideBandPassStreamInit`].
    pub fn VossFiltersWideBandPassStreamSize(period: i32, size: *mut usize) -> VossFiltersStreamStatus;
    /// Builds a band-pass stream in `size` bytes of caller memory aligned to 8.
    pub fn VossFiltersWideBandPassStreamInit(
        period: i32,
        memory: *mut c_void,
        size: usize,
        stream: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;
    /// A band-pass stream in memory the library takes.
    pub fn VossFiltersWideBandPassStreamCreate(
        period: i32,
        stream: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;
    /// The bytes a Voss stream needs; predict >= -1.
    pub fn VossFiltersVossStreamSize(period: i32, predict: i32, size: *mut usize) -> VossFiltersStreamStatus;
    /// Builds a Voss stream in caller memory.
    pub fn VossFiltersVossStreamInit(
        period: i32,
        predict: i32,
        memory: *mut c_void,
        size: usize,
        stream: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;
    /// A Voss stream in memory the library takes.
    pub fn VossFiltersVossStreamCreate(
        period: i32,
        predict: i32,
        stream: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;
    /// Closes a stream: one from ...Create, Clone or Restore is released.
    pub fn VossFiltersStreamDestroy(stream: *mut VossFiltersStream) -> VossFiltersStreamStatus;

    // Feeding.

    /// Feeds one value; `*result` is the float the batch call writes at this
    /// index.
    pub fn VossFiltersStreamUpdate(
        stream: *mut VossFiltersStream,
        value: f32,
        result: *mut f32,
    ) -> VossFiltersStreamStatus;
    /// Feeds `input[0 .. count)` and writes `output[0 .. count)`; the two may
    /// be one array, with the batch calls' rule across the blocks too.
    pub fn VossFiltersStreamUpdateMany(
        stream: *mut VossFiltersStream,
        input: *const f32,
        count: i32,
        output: *mut f32,
    ) -> VossFiltersStreamStatus;
    /// What [`VossFiltersStreamUpdate`] would give, leaving the stream as it was.
    pub fn VossFiltersStreamPeek(
        stream: *mut VossFiltersStream,
        value: f32,
        result: *mut f32,
    ) -> VossFiltersStreamStatus;
    /// Back to the state of a stream just opened with the same arguments.
    pub fn VossFiltersStreamReset(stream: *mut VossFiltersStream) -> VossFiltersStreamStatus;
    /// `target` becomes a copy of `source` (same kind and parameters).
    pub fn VossFiltersStreamCopy(
        source: *const VossFiltersStream,
        target: *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;
    /// `*copy`: a new stream in memory the library takes, equal to `source`.
    pub fn VossFiltersStreamClone(
        source: *const VossFiltersStream,
        copy: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;

    // Asking.

    /// The number of values fed so far.
    pub fn VossFiltersStreamCount(stream: *const VossFiltersStream, count: *mut i64) -> VossFiltersStreamStatus;
    /// `*ready = 1` once the values fed are more than the leading zeros.
    pub fn VossFiltersStreamReady(stream: *const VossFiltersStream, ready: *mut i32) -> VossFiltersStreamStatus;
    /// The kind, period and predict (0 for a band-pass stream) the stream was
    /// opened with.
    pub fn VossFiltersStreamParameters(
        stream: *const VossFiltersStream,
        kind: *mut i32,
        period: *mut i32,
        predict: *mut i32,
    ) -> VossFiltersStreamStatus;

    // Saving and restoring.

    /// The bytes [`VossFiltersStreamSave`] writes for this stream.
    pub fn VossFiltersStreamSavedSize(stream: *const VossFiltersStream, size: *mut usize) -> VossFiltersStreamStatus;
    /// Writes the saved stream into `bytes[0 .. capacity)`.
    pub fn VossFiltersStreamSave(
        stream: *const VossFiltersStream,
        bytes: *mut c_void,
        capacity: usize,
        written: *mut usize,
    ) -> VossFiltersStreamStatus;
    /// Checks saved bytes and gives the memory the restored stream needs.
    pub fn VossFiltersStreamRestoredSize(
        bytes: *const c_void,
        length: usize,
        size: *mut usize,
    ) -> VossFiltersStreamStatus;
    /// Restores saved bytes into caller memory.
    pub fn VossFiltersStreamRestoreInit(
        bytes: *const c_void,
        length: usize,
        memory: *mut c_void,
        size: usize,
        stream: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;
    /// Restores saved bytes into memory the library takes.
    pub fn VossFiltersStreamRestore(
        bytes: *const c_void,
        length: usize,
        stream: *mut *mut VossFiltersStream,
    ) -> VossFiltersStreamStatus;

    // Many series at once.

    /// Runs `calls[0 .. callCount)`, each giving exactly the batch call's
    /// floats; returns the status of the first call that failed.
    pub fn VossFiltersRunCalls(calls: *mut VossFiltersCall, callCount: i32) -> VossFiltersStreamStatus;
    /// `series` series of `count` values of a strided array, one kind,
    /// period and predict; strides count floats.
    pub fn VossFiltersRunStrided(
        kind: i32,
        period: i32,
        predict: i32,
        count: i32,
        series: i32,
        input: *const f32,
        inputTimeStride: isize,
        inputSeriesStride: isize,
        output: *mut f32,
        outputTimeStride: isize,
        outputSeriesStride: isize,
    ) -> VossFiltersStreamStatus;
    /// [`VossFiltersRunStrided`] with input and output of the types
    /// `values` says ([`VOSSFILTERS_FLOAT32`], [`VOSSFILTERS_INPUT_FLOAT64`],
    /// [`VOSSFILTERS_OUTPUT_FLOAT64`] or [`VOSSFILTERS_FLOAT64`]); strides
    /// count values of each array's own type.
    pub fn VossFiltersRunStridedTyped(
        values: i32,
        kind: i32,
        period: i32,
        predict: i32,
        count: i32,
        series: i32,
        input: *const c_void,
        inputTimeStride: isize,
        inputSeriesStride: isize,
        output: *mut c_void,
        outputTimeStride: isize,
        outputSeriesStride: isize,
    ) -> VossFiltersStreamStatus;
    /// One bar of many open streams: `streams[k]` fed `values[k]`.
    pub fn VossFiltersStreamUpdateEach(
        streams: *const *mut VossFiltersStream,
        streamCount: i32,
        values: *const f32,
        results: *mut f32,
    ) -> VossFiltersStreamStatus;
    /// Each group's rows of a long table, in table order, one series
    /// filtered by each setting `k < settings` (`periods[k]`, and
    /// `predicts[k]` for Voss); see the header for the whole contract.
    pub fn VossFiltersRunGrouped(
        table: *const VossFiltersGroups,
        kind: i32,
        periods: *const i32,
        predicts: *const i32,
        settings: i32,
    ) -> VossFiltersStreamStatus;
    /// A short static English text for a status; never NULL.
    pub fn VossFiltersStreamStatusText(status: VossFiltersStreamStatus) -> *const c_char;
}
