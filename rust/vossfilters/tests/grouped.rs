//! The grouped runs' safe wrapper against the one-series calls: drawn tables
//! sorted by group, interleaved or shuffled, with empty and one-row groups,
//! rows of no group, NaN values, f32 and f64 in and out, sweeps that mix both
//! filters, both options, and in place. Every group's rows must be the bits
//! of its own series' call (NaN where the options or a missing key say).

mod support;

use support::Lcg;
use vossfilters::{run_grouped, run_grouped_in_place, Error, Filter, GroupOptions, Value};

/// A table: its codes and values (f64 that an f32 cannot hold exactly).
fn draw_table(rng: &mut Lcg, groups: i32) -> (Vec<i32>, Vec<f64>) {
    let sizes: Vec<usize> = (0..groups).map(|_| [0, 1, 3, 6, 9, 40, 150][rng.below(7)]).collect();
    let mut codes = Vec::new();
    match rng.below(3) {
        0 => {
            // Sorted, runs in an order of their own.
            let mut order: Vec<i32> = (0..groups).collect();
            for i in (1..order.len()).rev() {
                order.swap(i, rng.below(i + 1));
            }
            for g in order {
                codes.extend(std::iter::repeat(g).take(sizes[g as usize]));
                if rng.below(4) == 0 {
                    codes.push(-1);
                }
            }
        }
        1 => {
            // Interleaved, as a table sorted by time.
            let longest = sizes.iter().copied().max().unwrap_or(0);
            for t in 0..longest {
                for g in 0..groups {
                    if t < sizes[g as usize] {
                        codes.push(g);
                    }
                }
            }
        }
        _ => {
            for g in 0..groups {
                codes.extend(std::iter::repeat(g).take(sizes[g as usize]));
            }
            codes.extend(std::iter::repeat(-1).take(rng.below(5)));
            for i in (1..codes.len()).rev() {
                codes.swap(i, rng.below(i + 1));
            }
        }
    }
    let mut level = 50.0_f64;
    let values = codes
        .iter()
        .map(|_| {
            level += rng.below(1000) as f64 / 500.0 - 1.0;
            match rng.below(40) {
                0 => f64::NAN,
                _ => level + 1e-10 * rng.below(7) as f64,
            }
        })
        .collect();
    (codes, values)
}

fn draw_filter(rng: &mut Lcg) -> Filter {
    let period = [20, 9, 2, 0, -5][rng.below(5)];
    if rng.below(3) == 0 {
        Filter::WideBandPass { period }
    } else {
        Filter::Voss { period, predict: [0, 1, 2, 5, -1, 60][rng.below(6)] }
    }
}

fn warm_up(filter: Filter) -> usize {
    match filter {
        Filter::WideBandPass { .. } => 5,
        Filter::Voss { predict, .. } if predict >= 0 => 3 * predict as usize + 5,
        Filter::Voss { .. } => usize::MAX,
    }
}

/// What row r of filter `filter` must hold (as f32 bits, None for a NaN of
/// the call's own, Some(0x7FC00000) for the NaN the options write).
fn expected(filter: Filter, codes: &[i32], input: &[f32], options: GroupOptions, in_place: bool) -> Vec<Option<u32>> {
    let groups = codes.iter().copied().max().unwrap_or(-1) + 1;
    let mut out = vec![Some(0x7FC0_0000); codes.len()];
    for g in 0..groups {
        let rows: Vec<usize> = (0..codes.len()).filter(|&r| codes[r] == g).collect();
        let series: Vec<f32> = rows.iter().map(|&r| input[r]).collect();
        let lead = if options.from_first_valid { series.iter().take_while(|v| v.is_nan()).count() } else { 0 };
        let mut values = series[lead..].to_vec();
        if in_place {
            filter.apply_in_place(&mut values).unwrap();
        } else {
            values = filter.apply(&values);
        }
        let nan = if options.warm_up_nan { lead.saturating_add(warm_up(filter)).min(series.len()) } else { lead };
        for (i, &r) in rows.iter().enumerate() {
            out[r] = if i < nan {
                Some(0x7FC0_0000)
            } else {
                let v = values[i - lead];
                if v.is_nan() {
                    None
                } else {
                    Some(v.to_bits())
                }
            };
        }
    }
    out
}

trait Bits: Value {
    fn from_f64(x: f64) -> Self;
    /// The value's f32 bits if it is a widened float (any NaN as None), and
    /// whether its bits are the quiet NaN of positive sign.
    fn check(self) -> (Option<u32>, bool);
}

impl Bits for f32 {
    fn from_f64(x: f64) -> Self {
        x as f32
    }
    fn check(self) -> (Option<u32>, bool) {
        (if self.is_nan() { None } else { Some(self.to_bits()) }, self.to_bits() == 0x7FC0_0000)
    }
}

impl Bits for f64 {
    fn from_f64(x: f64) -> Self {
        x
    }
    fn check(self) -> (Option<u32>, bool) {
        let narrow = self as f32;
        assert!(self.is_nan() || (narrow as f64).to_bits() == self.to_bits(), "{} is not a widened float", self);
        (if self.is_nan() { None } else { Some(narrow.to_bits()) }, self.to_bits() == 0x7FF8_0000_0000_0000)
    }
}

fn agree<U: Bits>(got: &[U], want: &[Option<u32>], what: &str) {
    for (r, (&value, &expect)) in got.iter().zip(want).enumerate() {
        let (bits, written_nan) = value.check();
        match expect {
            Some(0x7FC0_0000) => assert!(written_nan, "{}: row {} is not the quiet NaN", what, r),
            Some(expect) => assert_eq!(bits, Some(expect), "{}: row {}", what, r),
            None => assert_eq!(bits, None, "{}: row {} is not NaN", what, r),
        }
    }
}

fn one_table<T: Bits, U: Bits>(rng: &mut Lcg, round: usize) {
    let groups = [0, 1, 2, 7, 30][rng.below(5)];
    let (codes, raw) = draw_table(rng, groups);
    let input: Vec<T> = raw.iter().map(|&x| T::from_f64(x)).collect();
    let floats: Vec<f32> = raw.iter().map(|&x| x as f32).collect();
    let options = GroupOptions { from_first_valid: rng.below(2) == 0, warm_up_nan: rng.below(2) == 0 };
    let filters: Vec<Filter> = (0..1 + rng.below(4)).map(|_| draw_filter(rng)).collect();
    let rows = codes.len();
    let mut output = vec![U::from_f64(-1.0); rows * filters.len()];
    run_grouped(&filters, &codes, groups, &input, &mut output, options).unwrap();
    for (k, &filter) in filters.iter().enumerate() {
        let want = expected(filter, &codes, &floats, options, false);
        agree(&output[k * rows..(k + 1) * rows], &want, &format!("round {} {:?} {:?}", round, filter, options));
    }
}

#[test]
fn each_group_is_its_own_one_series_call() {
    let mut rng = Lcg(0x5EED_0001);
    for round in 0..60 {
        match round % 4 {
            0 => one_table::<f32, f32>(&mut rng, round),
            1 => one_table::<f64, f64>(&mut rng, round),
            2 => one_table::<f32, f64>(&mut rng, round),
            _ => one_table::<f64, f32>(&mut rng, round),
        }
    }
}

#[test]
fn in_place_is_each_groups_call_in_place() {
    let mut rng = Lcg(0x5EED_0002);
    for round in 0..40 {
        let groups = [1, 3, 12][rng.below(3)];
        let (codes, raw) = draw_table(&mut rng, groups);
        let filter = draw_filter(&mut rng);
        let options = GroupOptions { from_first_valid: rng.below(2) == 0, warm_up_nan: rng.below(2) == 0 };
        let floats: Vec<f32> = raw.iter().map(|&x| x as f32).collect();
        let want = expected(filter, &codes, &floats, options, true);
        if round % 2 == 0 {
            let mut values = floats.clone();
            run_grouped_in_place(filter, &codes, groups, &mut values, options).unwrap();
            agree(&values, &want, &format!("f32 round {}", round));
        } else {
            let mut values = raw.clone();
            run_grouped_in_place(filter, &codes, groups, &mut values, options).unwrap();
            agree(&values, &want, &format!("f64 round {}", round));
        }
    }
}

#[test]
fn refusals_write_nothing() {
    let codes = [0, 1, 0, 1, 2, 0];
    let input = [1.0_f32, 2.0, 3.0, 4.0, 5.0, 6.0];
    let voss = [Filter::Voss { period: 10, predict: 1 }];
    let mut output = [7.0_f32; 6];
    assert_eq!(run_grouped(&voss, &codes, 2, &input, &mut output, GroupOptions::default()), Err(Error::GroupCode));
    assert_eq!(
        run_grouped(&voss, &[0, -2, 0, 0, 0, 0], 1, &input, &mut output, GroupOptions::default()),
        Err(Error::GroupCode)
    );
    assert_eq!(
        run_grouped(&voss, &codes, -1, &input, &mut output, GroupOptions::default()),
        Err(Error::InvalidArgument)
    );
    assert!(output.iter().all(|&v| v == 7.0));
    assert_eq!(
        run_grouped(&voss, &codes[..5], 3, &input, &mut output, GroupOptions::default()),
        Err(Error::LengthMismatch { input: 5, output: 6 })
    );
    let mut short = [0.0_f64; 11];
    assert_eq!(
        run_grouped(&[voss[0], voss[0]], &codes, 3, &input, &mut short, GroupOptions::default()),
        Err(Error::LengthMismatch { input: 12, output: 11 })
    );
    let mut values = input;
    assert_eq!(run_grouped_in_place(voss[0], &codes, 1, &mut values, GroupOptions::default()), Err(Error::GroupCode));
    assert_eq!(values, input);
    assert_eq!(run_grouped::<f32, f32>(&[], &codes, 3, &input, &mut [], GroupOptions::default()), Ok(()));
}
