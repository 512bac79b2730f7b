//! Every reference vector, bit for bit, through every face of the crate: the
//! raw exports of vossfilters-sys, the batch calls, the streams (value by
//! value, in blocks, in place, saved and restored half way, cloned, with
//! peeks) and the many-series calls (all cases at once, many copies of one
//! series, sweeps of periods).

mod support;

use std::collections::BTreeMap;

use support::{load, Case, Lcg};
use vossfilters::{Call, Filter, VossStream, WideBandPassStream};

/// Garbage that a call must overwrite: a NaN with a payload.
fn unwritten() -> f32 {
    f32::from_bits(0x7fc0_1234)
}

#[test]
fn batch_calls_give_every_case() {
    for c in &load() {
        let count = c.input.len() as i32;
        let mut raw = vec![unwritten(); c.input.len()];
        // SAFETY: input and output hold `count` values each, apart.
        unsafe {
            match c.filter {
                Filter::WideBandPass { period } => {
                    vossfilters_sys::WideBandPassFilter(c.input.as_ptr(), period, count, raw.as_mut_ptr())
                }
                Filter::Voss { period, predict } => {
                    vossfilters_sys::Voss(c.input.as_ptr(), period, predict, count, raw.as_mut_ptr())
                }
            }
        }
        c.check(&raw, "the raw export");

        let batch = match c.filter {
            Filter::WideBandPass { period } => vossfilters::wide_band_pass(&c.input, period),
            Filter::Voss { period, predict } => vossfilters::voss(&c.input, period, predict),
        };
        c.check(&batch, "batch");
        c.check(&c.filter.apply(&c.input), "Filter::apply");

        let mut into = vec![unwritten(); c.input.len()];
        match c.filter {
            Filter::WideBandPass { period } => vossfilters::wide_band_pass_into(&c.input, period, &mut into),
            Filter::Voss { period, predict } => vossfilters::voss_into(&c.input, period, predict, &mut into),
        }
        .unwrap();
        c.check(&into, "_into");
    }
}

#[test]
fn in_place_calls_agree_with_the_raw_export_in_place() {
    // The reference vectors are of separate arrays; in place, each face
    // gives what the library's own batch call in place gives.
    for c in &load() {
        let mut raw = c.input.clone();
        let at = raw.as_mut_ptr();
        // SAFETY: one array of the case's count, which the library allows.
        unsafe {
            match c.filter {
                Filter::WideBandPass { period } => {
                    vossfilters_sys::WideBandPassFilter(at, period, raw.len() as i32, at)
                }
                Filter::Voss { period, predict } => vossfilters_sys::Voss(at, period, predict, raw.len() as i32, at),
            }
        }
        let mut safe = c.input.clone();
        match c.filter {
            Filter::WideBandPass { period } => vossfilters::wide_band_pass_in_place(&mut safe, period),
            Filter::Voss { period, predict } => vossfilters::voss_in_place(&mut safe, period, predict),
        }
        .unwrap();
        let bits = |v: &[f32]| v.iter().map(|x| if x.is_nan() { 0x7fc0_0000 } else { x.to_bits() }).collect::<Vec<_>>();
        assert_eq!(bits(&safe), bits(&raw), "{} in place", c.name);

        if let Some(stream) = Stream::open(c) {
            let mut blocks = c.input.clone();
            let mut stream = stream;
            let mut rng = Lcg(7);
            let mut at = 0;
            while at < blocks.len() {
                let n = (1 + rng.below(9)).min(blocks.len() - at);
                stream.update_many_in_place(&mut blocks[at..at + n]);
                at += n;
            }
            assert_eq!(bits(&blocks), bits(&raw), "{} in place in blocks", c.name);
        }
    }
}

/// A stream of either kind, for the cases.
#[derive(Clone)]
enum Stream {
    WideBandPass(WideBandPassStream),
    Voss(VossStream),
}

macro_rules! each {
    ($self:expr, $s:ident => $e:expr) => {
        match $self {
            Stream::WideBandPass($s) => $e,
            Stream::Voss($s) => $e,
        }
    };
}

impl Stream {
    /// None where no stream is made: below predict -1 none opens, and the
    /// largest predict's state would take 100 GB.
    fn open(c: &Case) -> Option<Stream> {
        Some(match c.filter {
            Filter::WideBandPass { period } => Stream::WideBandPass(WideBandPassStream::new(period).unwrap()),
            Filter::Voss { predict, .. } if !(-1..=1_000_000).contains(&predict) => return None,
            Filter::Voss { period, predict } => Stream::Voss(VossStream::new(period, predict).unwrap()),
        })
    }
    fn update(&mut self, value: f32) -> f32 {
        each!(self, s => s.update(value))
    }
    fn update_many(&mut self, values: &[f32]) -> Vec<f32> {
        each!(self, s => s.update_many(values))
    }
    fn update_many_in_place(&mut self, values: &mut [f32]) {
        each!(self, s => s.update_many_in_place(values))
    }
    fn peek(&mut self, value: f32) -> f32 {
        each!(self, s => s.peek(value))
    }
    fn count(&self) -> u64 {
        each!(self, s => s.count())
    }
    fn save(&self) -> Vec<u8> {
        each!(self, s => s.save())
    }
    fn restored(&self, bytes: &[u8]) -> Stream {
        match self {
            Stream::WideBandPass(_) => Stream::WideBandPass(WideBandPassStream::restore(bytes).unwrap()),
            Stream::Voss(_) => Stream::Voss(VossStream::restore(bytes).unwrap()),
        }
    }
}

#[test]
fn streams_give_every_case() {
    let cases = load();
    let mut skipped = Vec::new();
    let mut rng = Lcg(1);
    for c in &cases {
        let fresh = match Stream::open(c) {
            Some(s) => s,
            None => {
                skipped.push(c.name.clone());
                continue;
            }
        };
        let n = c.input.len();

        let mut s = fresh.clone();
        let values: Vec<f32> = c.input.iter().map(|&v| s.update(v)).collect();
        c.check(&values, "value by value");
        assert_eq!(s.count(), n as u64);

        // Blocks of random lengths, mostly short so that they start at every
        // offset from the warm-up, some long; empty blocks too.
        let mut s = fresh.clone();
        let mut blocks = Vec::new();
        while blocks.len() < n {
            let len = if rng.below(4) == 0 { rng.below(120) } else { rng.below(4) };
            let len = len.min(n - blocks.len());
            blocks.extend(s.update_many(&c.input[blocks.len()..blocks.len() + len]));
        }
        c.check(&blocks, "in blocks");

        // Saved half way and restored; the first half in one block, the
        // second value by value with peeks between.
        let half = n / 2;
        let mut s = fresh.clone();
        let mut saved = s.update_many(&c.input[..half]);
        let bytes = s.save();
        drop(s);
        let mut restored = fresh.restored(&bytes);
        assert_eq!(restored.count(), half as u64);
        for &v in &c.input[half..] {
            let other = restored.peek(v * 1.5 + 1.0);
            let peeked = restored.peek(v);
            let value = restored.update(v);
            assert_eq!(peeked.to_bits(), value.to_bits(), "{}: peek", c.name);
            let _ = other;
            saved.push(value);
        }
        c.check(&saved, "saved and restored half way");

        // Cloned half way: the copy goes on as the original would; and a
        // clone_from into a stream of the same parameters.
        let mut s = fresh.clone();
        let mut first = s.update_many(&c.input[..half]);
        let mut copy = s.clone();
        let mut other = fresh.clone();
        other.update_many(&c.input[..3.min(n)]);
        match (&mut other, &s) {
            (Stream::WideBandPass(a), Stream::WideBandPass(b)) => a.clone_from(b),
            (Stream::Voss(a), Stream::Voss(b)) => a.clone_from(b),
            _ => unreachable!(),
        }
        s.update_many(&[1e30, -1e30, f32::NAN]); // the original's future is not the copy's
        let mut second = first.clone();
        first.extend(copy.update_many(&c.input[half..]));
        second.extend(other.update_many(&c.input[half..]));
        c.check(&first, "cloned half way");
        c.check(&second, "clone_from half way");
    }
    assert_eq!(skipped, ["Voss walk 20 -2 300", "Voss walk 20 2147483647 300"]);
}

#[test]
fn many_calls_give_every_case() {
    let cases = load();

    // All the cases in one call of the library: mixed kinds, periods,
    // predicts and lengths, the lanes' groups among them.
    let mut outputs: Vec<Vec<f32>> = cases.iter().map(|c| vec![unwritten(); c.input.len()]).collect();
    let mut calls: Vec<Call<'_>> =
        cases.iter().zip(outputs.iter_mut()).map(|(c, out)| Call::new(c.filter, &c.input, out).unwrap()).collect();
    vossfilters::run_calls(&mut calls).unwrap();
    assert!(calls.iter().all(|call| call.result().is_ok()));
    drop(calls);
    for (c, out) in cases.iter().zip(&outputs) {
        c.check(out, "run_calls with every case");
    }

    // Each case as five series of one filter (a group of lanes).
    for c in &cases {
        let inputs = vec![c.input.as_slice(); 5];
        let many = match c.filter {
            Filter::WideBandPass { period } => vossfilters::wide_band_pass_many(&inputs, period),
            Filter::Voss { period, predict } => vossfilters::voss_many(&inputs, period, predict),
        };
        for out in &many {
            c.check(out, "many series");
        }
    }

    // Sweeps: the cases of one series, kind, predict and length, their
    // periods in one call.
    let mut sweeps: BTreeMap<(String, Option<i32>, usize), Vec<&Case>> = BTreeMap::new();
    for c in &cases {
        sweeps.entry((c.input_name.clone(), c.predict(), c.input.len())).or_default().push(c);
    }
    let mut swept = 0;
    for ((_, predict, _), group) in &sweeps {
        let periods: Vec<i32> = group
            .iter()
            .map(|c| match c.filter {
                Filter::WideBandPass { period } | Filter::Voss { period, .. } => period,
            })
            .collect();
        let outputs = match predict {
            None => vossfilters::wide_band_pass_sweep(&group[0].input, &periods),
            Some(predict) => vossfilters::voss_sweep(&group[0].input, &periods, *predict),
        };
        for (c, out) in group.iter().zip(&outputs) {
            c.check(out, "a sweep of periods");
        }
        swept += group.len();
    }
    assert_eq!(swept, cases.len());
    assert!(sweeps.values().any(|g| g.len() >= 10), "a long sweep among them");
}
