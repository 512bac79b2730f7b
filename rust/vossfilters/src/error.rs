use std::ffi::CStr;
use std::fmt;

use vossfilters_sys as sys;

/// What went wrong: a status of the library (its text is the library's own,
/// from `VossFiltersStreamStatusText`), or an output slice whose length is not
/// the input's.
///
/// ```
/// use vossfilters::{Error, VossStream};
///
/// let error = VossStream::new(20, -2).unwrap_err();
/// assert_eq!(error, Error::InvalidArgument);
/// assert!(error.to_string().starts_with("invalid argument"));
/// assert_eq!(error.status(), Some(2));
/// ```
#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
#[non_exhaustive]
pub enum Error {
    /// A NULL pointer reached the library (never from this crate's safe API).
    NullPointer,
    /// predict below -1, a negative count, or not an open stream.
    InvalidArgument,
    /// The working memory's or the state's size cannot be represented.
    TooLarge,
    /// The heap refused the working memory or the state.
    NoMemory,
    /// A memory or byte buffer too small.
    SmallBuffer,
    /// Memory not aligned to 8 bytes.
    Alignment,
    /// Streams of different kinds or parameters: for instance the saved bytes
    /// of a band-pass stream restored as a Voss stream.
    Mismatch,
    /// Restore: the bytes are not a saved stream.
    NotAStream,
    /// Restore: the bytes were saved in another format version.
    Version,
    /// Restore: the bytes are truncated, altered or inconsistent.
    Corrupt,
    /// Grouped runs: a group code below -1 or not below the number of groups.
    GroupCode,
    /// An output slice of another length than its input.
    LengthMismatch {
        /// The input's length.
        input: usize,
        /// The output's length.
        output: usize,
    },
    /// A status this version of the crate does not know.
    Unknown(i32),
}

impl Error {
    /// The library's status for this error (`VOSSFILTERS_STREAM_ERROR_...`,
    /// the number the C API returns), or `None` for
    /// [`Error::LengthMismatch`], which this crate finds itself and the C API
    /// has no number for.
    ///
    /// ```
    /// # let prices = vec![100.0_f32; 40];
    /// let mut output = vec![0.0_f32; prices.len()];
    /// if let Err(error) = vossfilters::voss_into(&prices, 20, 1, &mut output) {
    ///     match error.status() {
    ///         Some(status) => eprintln!("the library refused: {} (status {})", error, status),
    ///         None => eprintln!("{}", error),
    ///     }
    /// }
    /// # let error = vossfilters::voss_into(&prices, 20, 1, &mut output[1..]).unwrap_err();
    /// # assert_eq!(error.status(), None);
    /// ```
    ///
    /// ```
    /// use vossfilters::Error;
    ///
    /// assert_eq!(Error::Corrupt.status(), Some(vossfilters_sys::VOSSFILTERS_STREAM_ERROR_CORRUPT));
    /// assert_eq!(Error::LengthMismatch { input: 3, output: 2 }.status(), None);
    /// ```
    pub fn status(&self) -> Option<i32> {
        Some(match *self {
            Error::NullPointer => sys::VOSSFILTERS_STREAM_ERROR_NULL,
            Error::InvalidArgument => sys::VOSSFILTERS_STREAM_ERROR_ARGUMENT,
            Error::TooLarge => sys::VOSSFILTERS_STREAM_ERROR_TOO_LARGE,
            Error::NoMemory => sys::VOSSFILTERS_STREAM_ERROR_NO_MEMORY,
            Error::SmallBuffer => sys::VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER,
            Error::Alignment => sys::VOSSFILTERS_STREAM_ERROR_ALIGNMENT,
            Error::Mismatch => sys::VOSSFILTERS_STREAM_ERROR_MISMATCH,
            Error::NotAStream => sys::VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM,
            Error::Version => sys::VOSSFILTERS_STREAM_ERROR_VERSION,
            Error::Corrupt => sys::VOSSFILTERS_STREAM_ERROR_CORRUPT,
            Error::GroupCode => sys::VOSSFILTERS_STREAM_ERROR_GROUP_CODE,
            Error::Unknown(status) => status,
            Error::LengthMismatch { .. } => return None,
        })
    }

    /// `Ok` for the library's ok status, else the error.
    pub(crate) fn check(status: sys::VossFiltersStreamStatus) -> Result<(), Error> {
        Err(match status {
            sys::VOSSFILTERS_STREAM_OK => return Ok(()),
            sys::VOSSFILTERS_STREAM_ERROR_NULL => Error::NullPointer,
            sys::VOSSFILTERS_STREAM_ERROR_ARGUMENT => Error::InvalidArgument,
            sys::VOSSFILTERS_STREAM_ERROR_TOO_LARGE => Error::TooLarge,
            sys::VOSSFILTERS_STREAM_ERROR_NO_MEMORY => Error::NoMemory,
            sys::VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER => Error::SmallBuffer,
            sys::VOSSFILTERS_STREAM_ERROR_ALIGNMENT => Error::Alignment,
            sys::VOSSFILTERS_STREAM_ERROR_MISMATCH => Error::Mismatch,
            sys::VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM => Error::NotAStream,
            sys::VOSSFILTERS_STREAM_ERROR_VERSION => Error::Version,
            sys::VOSSFILTERS_STREAM_ERROR_CORRUPT => Error::Corrupt,
            sys::VOSSFILTERS_STREAM_ERROR_GROUP_CODE => Error::GroupCode,
            other => Error::Unknown(other),
        })
    }

    /// `Ok` when the lengths are equal.
    pub(crate) fn lengths(input: usize, output: usize) -> Result<(), Error> {
        if input == output {
            Ok(())
        } else {
            Err(Error::LengthMismatch { input, output })
        }
    }
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match (*self, self.status()) {
            (Error::LengthMismatch { input, output }, _) => {
                write!(f, "output has {} values for an input of {}", output, input)
            }
            (_, Some(status)) => {
                // SAFETY: the library returns a pointer to a static,
                // NUL-terminated text for every status, never NULL.
                let text = unsafe { CStr::from_ptr(sys::VossFiltersStreamStatusText(status)) };
                f.write_str(&text.to_string_lossy())?;
                if let Error::Unknown(status) = *self {
                    write!(f, " ({})", status)?;
                }
                Ok(())
            }
            (_, None) => unreachable!("every other error has a status"),
        }
    }
}

impl std::error::Error for Error {}
