//! Drawn combinations against the one-series call: batches of calls of both
//! filters, every kind of period and predict (0, negative, the heap window
//! above predict 53), lengths from 0 past the warm-ups, inputs shared by
//! several calls, calls in place, NaN and infinity; and streams fed the same
//! series in drawn splits. Every output must be the bits of the batch call
//! alone (in place: of the batch call in place).

mod support;

use support::Lcg;
use vossfilters::{Call, Filter, VossStream, WideBandPassStream};

fn draw_filter(rng: &mut Lcg) -> Filter {
    const PERIODS: [i32; 10] = [20, 14, 9, 48, 2, 1, 0, -20, i32::MIN, 3680];
    const PREDICTS: [i32; 12] = [1, 2, 3, 0, -1, -2, 5, 21, 22, 53, 54, 60];
    let period = PERIODS[rng.below(PERIODS.len())];
    if rng.below(3) == 0 {
        Filter::WideBandPass { period }
    } else {
        Filter::Voss { period, predict: PREDICTS[rng.below(PREDICTS.len())] }
    }
}

fn draw_series(rng: &mut Lcg) -> Vec<f32> {
    let len = match rng.below(5) {
        0 => rng.below(12),
        1 => rng.below(200),
        _ => 150 + rng.below(300),
    };
    let mut price = 50.0_f32;
    let mut series: Vec<f32> = (0..len)
        .map(|_| {
            price += rng.below(2001) as f32 / 1000.0 - 1.0;
            price
        })
        .collect();
    if len > 0 && rng.below(8) == 0 {
        let specials = [f32::NAN, f32::INFINITY, f32::NEG_INFINITY, 1e38, -0.0, 1e-40];
        let at = rng.below(len);
        series[at] = specials[rng.below(specials.len())];
    }
    series
}

fn bits(values: &[f32]) -> Vec<u32> {
    // Which NaN comes out is not fixed; that a NaN does is.
    values.iter().map(|v| if v.is_nan() { 0x7fc0_0000 } else { v.to_bits() }).collect()
}

/// The one-series call, into separate arrays or in place.
fn alone(filter: Filter, input: &[f32], in_place: bool) -> Vec<u32> {
    if in_place {
        let mut series = input.to_vec();
        filter.apply_in_place(&mut series).unwrap();
        bits(&series)
    } else {
        bits(&filter.apply(input))
    }
}

#[test]
fn drawn_batches_of_calls_give_each_call_alone() {
    let mut rng = Lcg(2024);
    for round in 0..150 {
        let pool: Vec<Vec<f32>> = (0..1 + rng.below(4)).map(|_| draw_series(&mut rng)).collect();
        let count = rng.below(14);
        // Each call: a filter, one of the shared inputs, in place or not.
        let plan: Vec<(Filter, usize, bool)> =
            (0..count).map(|_| (draw_filter(&mut rng), rng.below(pool.len()), rng.below(4) == 0)).collect();
        let mut outputs: Vec<Vec<f32>> =
            plan.iter()
                .map(|&(_, source, in_place)| {
                    if in_place {
                        pool[source].clone()
                    } else {
                        vec![f32::from_bits(0x7fc0_4321); pool[source].len()]
                    }
                })
                .collect();
        let mut calls: Vec<Call<'_>> = plan
            .iter()
            .zip(outputs.iter_mut())
            .map(|(&(filter, source, in_place), output)| {
                if in_place {
                    Call::in_place(filter, output)
                } else {
                    Call::new(filter, &pool[source], output).unwrap()
                }
            })
            .collect();
        vossfilters::run_calls(&mut calls).unwrap();
        drop(calls);
        for (k, (&(filter, source, in_place), output)) in plan.iter().zip(&outputs).enumerate() {
            assert_eq!(
                bits(output),
                alone(filter, &pool[source], in_place),
                "round {} call {}: {:?} on {} values, in place {}",
                round,
                k,
                filter,
                pool[source].len(),
                in_place
            );
        }
    }
}

#[test]
fn drawn_splits_of_a_stream_give_the_batch_call() {
    let mut rng = Lcg(77);
    for round in 0..120 {
        let filter = match draw_filter(&mut rng) {
            Filter::Voss { period, predict } => Filter::Voss { period, predict: predict.max(-1) },
            other => other,
        };
        let series = draw_series(&mut rng);
        let in_place = rng.below(3) == 0;
        let expected = alone(filter, &series, in_place);
        let mut outputs = Vec::with_capacity(series.len());
        let mut values = series.clone();
        let mut at = 0;
        macro_rules! feed {
            ($stream:expr) => {{
                let mut stream = $stream;
                while at < values.len() {
                    let n = if rng.below(3) == 0 { 1 } else { rng.below(50) }.min(values.len() - at);
                    match (n, in_place) {
                        (1, false) => outputs.push(stream.update(values[at])),
                        (_, false) => outputs.extend(stream.update_many(&values[at..at + n])),
                        (_, true) => {
                            stream.update_many_in_place(&mut values[at..at + n]);
                            outputs.extend_from_slice(&values[at..at + n]);
                        }
                    }
                    at += n;
                    if rng.below(10) == 0 {
                        // Saved and restored between two blocks.
                        stream = Restore::restore(&stream.save());
                    }
                }
            }};
        }
        match filter {
            Filter::WideBandPass { period } => feed!(WideBandPassStream::new(period).unwrap()),
            Filter::Voss { period, predict } => feed!(VossStream::new(period, predict).unwrap()),
        }
        assert_eq!(
            bits(&outputs),
            expected,
            "round {}: {:?} on {} values, in place {}",
            round,
            filter,
            series.len(),
            in_place
        );
    }
}

/// Restoring either kind by its type.
trait Restore: Sized {
    fn restore(bytes: &[u8]) -> Self;
}

impl Restore for VossStream {
    fn restore(bytes: &[u8]) -> Self {
        VossStream::restore(bytes).unwrap()
    }
}

impl Restore for WideBandPassStream {
    fn restore(bytes: &[u8]) -> Self {
        WideBandPassStream::restore(bytes).unwrap()
    }
}
