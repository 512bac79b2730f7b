//! The error paths: lengths that differ (nothing written or fed), streams
//! that cannot open, saved bytes that are short, altered, foreign, of another
//! version or of the other kind; the errors' texts; and the streams' Send.

use vossfilters::{Call, Error, Filter, VossStream, WideBandPassStream};

const UNTOUCHED: f32 = -7.25;

#[test]
fn lengths_that_differ_write_and_feed_nothing() {
    let input: Vec<f32> = (0..40).map(|i| (i as f32 * 0.4).sin()).collect();
    for output_len in [0, 39, 41] {
        let expected = Err(Error::LengthMismatch { input: 40, output: output_len });
        let mut output = vec![UNTOUCHED; output_len];
        assert_eq!(vossfilters::wide_band_pass_into(&input, 20, &mut output), expected);
        assert_eq!(vossfilters::voss_into(&input, 20, 1, &mut output), expected);
        assert_eq!(Filter::Voss { period: 9, predict: 2 }.apply_into(&input, &mut output), expected);
        assert_eq!(Call::new(Filter::WideBandPass { period: 20 }, &input, &mut output).err(), expected.err());

        let mut voss = VossStream::new(20, 1).unwrap();
        let mut band = WideBandPassStream::new(20).unwrap();
        voss.update_many(&input[..3]);
        assert_eq!(voss.update_many_into(&input, &mut output), expected);
        assert_eq!(band.update_many_into(&input, &mut output), expected);
        assert_eq!((voss.count(), band.count()), (3, 0));
        assert!(output.iter().all(|&v| v == UNTOUCHED));
    }
}

#[test]
fn streams_below_predict_minus_one_do_not_open() {
    for predict in [-2, -3, i32::MIN] {
        assert_eq!(VossStream::new(20, predict).unwrap_err(), Error::InvalidArgument);
    }
    // predict -1 opens, gives zeros and is never ready, as the batch call.
    let mut stream = VossStream::new(20, -1).unwrap();
    let input = vec![3.5_f32; 50];
    assert!(stream.update_many(&input).iter().all(|v| v.to_bits() == 0));
    assert!(!stream.is_ready());
    for predict in [-1, -2, i32::MIN] {
        assert!(vossfilters::voss(&input, 20, predict).iter().all(|v| v.to_bits() == 0));
    }
}

#[test]
fn restore_refuses_every_bad_blob() {
    let mut voss = VossStream::new(20, 2).unwrap();
    voss.update_many(&[1.0, 4.0, 2.0, 8.0, 5.0, 7.0, 3.0, 9.0, 6.0, 0.5, 2.5, 4.5, 1.5]);
    let saved = voss.save();
    let mut band = WideBandPassStream::new(30).unwrap();
    band.update_many(&[1.0, 2.0, 3.0]);
    let band_saved = band.save();
    assert!(VossStream::restore(&saved).is_ok() && WideBandPassStream::restore(&band_saved).is_ok());

    // Every truncation, and one byte more.
    for len in 0..saved.len() {
        assert_eq!(VossStream::restore(&saved[..len]).unwrap_err(), Error::Corrupt, "{} bytes", len);
    }
    let mut longer = saved.clone();
    longer.push(0);
    assert_eq!(VossStream::restore(&longer).unwrap_err(), Error::Corrupt);

    // Every byte altered.
    for at in 0..saved.len() {
        let mut altered = saved.clone();
        altered[at] ^= 0x10;
        let expected = match at {
            0..=3 => Error::NotAStream,
            4 | 5 => Error::Version,
            _ => Error::Corrupt,
        };
        assert_eq!(VossStream::restore(&altered).unwrap_err(), expected, "byte {}", at);
    }
    assert_eq!(VossStream::restore(b"not a stream at all").unwrap_err(), Error::NotAStream);

    // The other kind's bytes.
    assert_eq!(VossStream::restore(&band_saved).unwrap_err(), Error::Mismatch);
    assert_eq!(WideBandPassStream::restore(&saved).unwrap_err(), Error::Mismatch);
}

#[test]
fn errors_carry_the_library_texts() {
    let cases: [(Error, i32, &str); 13] = [
        (Error::NullPointer, 1, "null pointer"),
        (Error::InvalidArgument, 2, "invalid argument (predict below -1, negative count, or not an open stream)"),
        (Error::TooLarge, 3, "state too large to represent"),
        (Error::NoMemory, 4, "out of memory"),
        (Error::SmallBuffer, 5, "buffer too small"),
        (Error::Alignment, 6, "memory not aligned to 8 bytes"),
        (Error::Mismatch, 7, "streams of different kinds or parameters"),
        (Error::NotAStream, 8, "not a saved stream"),
        (Error::Version, 9, "saved in another format version"),
        (Error::Corrupt, 10, "saved stream is truncated, altered or inconsistent"),
        (Error::GroupCode, 11, "group code below -1 or not below the number of groups"),
        (Error::Unknown(99), 99, "unknown status (99)"),
        (Error::Unknown(-1), -1, "unknown status (-1)"),
    ];
    for (error, status, text) in cases {
        assert_eq!(error.status(), Some(status));
        assert_eq!(error.to_string(), text);
    }
    let mismatch = Error::LengthMismatch { input: 5, output: 4 };
    assert_eq!(mismatch.status(), None);
    assert_eq!(mismatch.to_string(), "output has 4 values for an input of 5");
    let boxed: Box<dyn std::error::Error + Send + Sync> = Box::new(Error::Corrupt);
    assert!(boxed.source().is_none());
}

#[test]
fn streams_move_between_threads() {
    fn send<T: Send>(value: T) -> T {
        value
    }
    let series: Vec<f32> = (0..200).map(|i| (i as f32 * 0.27).sin() * 10.0).collect();
    let expected = vossfilters::voss(&series, 16, 2);
    let mut stream = send(VossStream::new(16, 2).unwrap());
    let mut outputs = stream.update_many(&series[..77]);
    let (stream, rest) = std::thread::spawn(move || {
        let rest = stream.update_many(&series[77..]);
        (stream, rest)
    })
    .join()
    .unwrap();
    outputs.extend(rest);
    assert_eq!(outputs, expected);
    assert_eq!(stream.count(), 200);
    let _ = send(WideBandPassStream::new(10).unwrap());
}
