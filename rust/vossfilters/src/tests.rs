//! The paths for series longer than one call of the library takes (2^31 - 1
//! values), run with small limits: a series through a stream in blocks, and
//! many calls split into several calls of the library, each against the
//! calls that the library takes in one piece.

use crate::many::{run_calls_limited, Call};
use crate::raw::{run, RawStream, CALL_LIMIT};
use crate::{Error, Filter};

/// A random walk with a cycle, and a NaN in a second copy.
fn walk(len: usize, seed: u64) -> Vec<f32> {
    let mut state = seed.wrapping_mul(6364136223846793005).wrapping_add(1442695040888963407);
    let mut price = 100.0_f32;
    (0..len)
        .map(|i| {
            state = state.wrapping_mul(6364136223846793005).wrapping_add(1442695040888963407);
            price += ((state >> 40) as f32 / (1u64 << 24) as f32 - 0.5) * 2.0;
            price + 3.0 * (i as f32 * 0.3).sin()
        })
        .collect()
}

fn bits(values: &[f32]) -> Vec<u32> {
    values.iter().map(|v| v.to_bits()).collect()
}

const FILTERS: [Filter; 7] = [
    Filter::WideBandPass { period: 20 },
    Filter::WideBandPass { period: -7 },
    Filter::Voss { period: 20, predict: 1 },
    Filter::Voss { period: 9, predict: 3 },
    Filter::Voss { period: 20, predict: 0 },
    Filter::Voss { period: 20, predict: -1 },
    Filter::Voss { period: 20, predict: -5 },
];

/// The filter through `run` with `limit`, separate arrays or in place.
fn filtered(filter: Filter, input: &[f32], limit: usize, in_place: bool) -> Result<Vec<f32>, Error> {
    let mut output = if in_place { input.to_vec() } else { vec![f32::from_bits(0x7fc0_0001); input.len()] };
    let target = output.as_mut_ptr();
    let source = if in_place { target as *const f32 } else { input.as_ptr() };
    // SAFETY: both arrays hold input.len() values; they are one or apart.
    unsafe { run(filter, source, target, input.len(), limit) }?;
    Ok(output)
}

#[test]
fn long_series_go_through_a_stream_in_blocks_with_the_same_bits() {
    let input = walk(97, 1);
    for filter in FILTERS {
        for in_place in [false, true] {
            let whole = bits(&filtered(filter, &input, CALL_LIMIT, in_place).unwrap());
            // Blocks shorter than the warm-up, of one value, of lengths that
            // do and do not divide the series.
            for limit in [1, 2, 3, 7, 16, 96] {
                let blocks = bits(&filtered(filter, &input, limit, in_place).unwrap());
                assert_eq!(blocks, whole, "{:?} limit {} in place {}", filter, limit, in_place);
            }
        }
    }
}

#[test]
fn a_stream_fed_in_limited_blocks_gives_the_batch_bits() {
    let input = walk(60, 2);
    for filter in FILTERS {
        let filter = match filter {
            Filter::Voss { period, predict } => Filter::Voss { period, predict: predict.max(-1) },
            other => other,
        };
        let whole = bits(&filtered(filter, &input, CALL_LIMIT, false).unwrap());
        let mut stream = RawStream::open(filter).unwrap();
        let mut output = vec![0.0; input.len()];
        // SAFETY: separate arrays of input.len() values.
        unsafe { stream.feed(input.as_ptr(), output.as_mut_ptr(), input.len(), 4) }.unwrap();
        assert_eq!(bits(&output), whole, "{:?}", filter);
        assert_eq!(stream.count(), 60);
    }
}

#[test]
fn many_calls_split_and_long_calls_alone_give_the_batch_bits() {
    let inputs: Vec<Vec<f32>> = (0..9).map(|k| walk(20 + 11 * k, k as u64)).collect();
    let filter_of = |k: usize| FILTERS[k % FILTERS.len()];
    let expected: Vec<Vec<u32>> =
        inputs.iter().enumerate().map(|(k, x)| bits(&filtered(filter_of(k), x, CALL_LIMIT, false).unwrap())).collect();
    for (calls_limit, count_limit) in [(1, CALL_LIMIT), (2, 50), (4, 30), (CALL_LIMIT, 1), (3, 64)] {
        let mut outputs: Vec<Vec<f32>> = inputs.iter().map(|x| vec![0.0; x.len()]).collect();
        let mut calls: Vec<Call<'_>> = inputs
            .iter()
            .zip(outputs.iter_mut())
            .enumerate()
            .map(|(k, (x, y))| Call::new(filter_of(k), x, y).unwrap())
            .collect();
        run_calls_limited(&mut calls, calls_limit, count_limit).unwrap();
        drop(calls);
        for (k, output) in outputs.iter().enumerate() {
            assert_eq!(bits(output), expected[k], "call {} limits {} {}", k, calls_limit, count_limit);
        }
    }
}

#[test]
fn many_calls_in_place_split_give_the_in_place_bits() {
    let inputs: Vec<Vec<f32>> = (0..5).map(|k| walk(40 + 3 * k, 10 + k as u64)).collect();
    let expected: Vec<Vec<u32>> = inputs
        .iter()
        .map(|x| bits(&filtered(Filter::Voss { period: 12, predict: 2 }, x, CALL_LIMIT, true).unwrap()))
        .collect();
    let mut series = inputs.clone();
    let mut calls: Vec<Call<'_>> =
        series.iter_mut().map(|s| Call::in_place(Filter::Voss { period: 12, predict: 2 }, s)).collect();
    run_calls_limited(&mut calls, 2, 17).unwrap();
    drop(calls);
    for (k, s) in series.iter().enumerate() {
        assert_eq!(bits(s), expected[k], "series {}", k);
    }
}
