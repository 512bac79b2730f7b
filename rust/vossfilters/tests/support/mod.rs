//! The committed reference vectors (tests/data/reference_vectors.txt of the
//! repository, packaged with the crate): input series and the floats each
//! call must give. An expected NaN matches any NaN; every other value
//! matches bit for bit.

// Each test program uses its own part of this.
#![allow(dead_code)]

use std::collections::HashMap;
use std::path::PathBuf;

use vossfilters::Filter;

#[derive(Debug)]
pub struct Case {
    pub name: String,
    pub filter: Filter,
    pub input_name: String,
    pub input: Vec<f32>,
    /// The expected bits, None for a NaN.
    pub expected: Vec<Option<u32>>,
}

impl Case {
    pub fn predict(&self) -> Option<i32> {
        match self.filter {
            Filter::Voss { predict, .. } => Some(predict),
            Filter::WideBandPass { .. } => None,
        }
    }

    /// Empty when `output` is the expected series, else the first fault.
    pub fn mismatch(&self, output: &[f32]) -> String {
        if output.len() != self.expected.len() {
            return format!("{}: {} values for {}", self.name, output.len(), self.expected.len());
        }
        for (i, (value, expected)) in output.iter().zip(&self.expected).enumerate() {
            let good = match expected {
                None => value.is_nan(),
                Some(bits) => value.to_bits() == *bits,
            };
            if !good {
                return format!(
                    "{}: index {}: {:08x} ({}) for {:08x?}",
                    self.name,
                    i,
                    value.to_bits(),
                    value,
                    expected
                );
            }
        }
        String::new()
    }

    pub fn check(&self, output: &[f32], how: &str) {
        let fault = self.mismatch(output);
        assert!(fault.is_empty(), "{} ({})", fault, how);
    }
}

fn hex(word: &str) -> u32 {
    u32::from_str_radix(word, 16).unwrap_or_else(|_| panic!("not a hex word: {}", word))
}

pub fn load() -> Vec<Case> {
    let path = PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("tests/data/reference_vectors.txt");
    let text = std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("{}: {}", path.display(), e));
    let mut words = text.lines().filter(|l| !l.starts_with('#')).flat_map(str::split_whitespace);
    let mut series: HashMap<String, Vec<f32>> = HashMap::new();
    let mut cases = Vec::new();
    while let Some(kind) = words.next() {
        match kind {
            "series" => {
                let name = words.next().unwrap().to_string();
                let count: usize = words.next().unwrap().parse().unwrap();
                let values = (0..count).map(|_| f32::from_bits(hex(words.next().unwrap()))).collect();
                series.insert(name, values);
            }
            "case" => {
                let fields: Vec<&str> = (0..8).map(|_| words.next().unwrap()).collect();
                let (period, count): (i32, usize) = (fields[2].parse().unwrap(), fields[4].parse().unwrap());
                let filter = match fields[0] {
                    "WideBandPassFilter" => Filter::WideBandPass { period },
                    "Voss" => Filter::Voss { period, predict: fields[3].parse().unwrap() },
                    other => panic!("unknown filter {}", other),
                };
                let input = series[fields[1]][..count].to_vec();
                let expected = (0..count)
                    .map(|_| words.next().unwrap())
                    .map(|w| if w == "nan" { None } else { Some(hex(w)) })
                    .collect();
                let name = format!("{} {} {} {} {}", fields[0], fields[1], fields[2], fields[3], count);
                cases.push(Case { name, filter, input_name: fields[1].to_string(), input, expected });
            }
            other => panic!("unexpected word {:?}", other),
        }
    }
    assert!(cases.len() >= 40, "{} cases", cases.len());
    cases
}

/// A small deterministic generator for split points.
pub struct Lcg(pub u64);

impl Lcg {
    pub fn below(&mut self, n: usize) -> usize {
        self.0 = self.0.wrapping_mul(6364136223846793005).wrapping_add(1442695040888963407);
        ((self.0 >> 33) as usize) % n.max(1)
    }
}
