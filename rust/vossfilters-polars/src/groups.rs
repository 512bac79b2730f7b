//! The groups of a long table: each row's group code, the groups numbered
//! in the order of their first rows, -1 for a row with a null key, from one
//! key column or several of any type polars groups.

use polars::prelude::*;
use pyo3_polars::export::polars_arrow::bitmap::Bitmap;

/// Each row's group and where each group's rows are.
pub struct Codes {
    /// One per row: 0 .. groups - 1, or -1 for a row with a null key.
    pub codes: Vec<i32>,
    /// Whether each group's rows are contiguous (a table sorted by its keys):
    /// then `bounds` are row ranges of the table itself.
    pub in_runs: bool,
    /// Each group's rows: a range of the table where they are in runs, else
    /// a range of [`Codes::order`].
    pub bounds: Vec<(usize, usize)>,
}

impl Codes {
    fn new(codes: Vec<i32>, groups: usize) -> Codes {
        let mut counts = vec![0usize; groups];
        let mut in_runs = true;
        let mut previous = -1;
        let mut seen = 0; // groups whose first row has come
        let mut run_start = vec![0usize; if groups > 0 { groups } else { 0 }];
        for (row, &code) in codes.iter().enumerate() {
            if code < 0 {
                previous = -1;
                continue;
            }
            let group = code as usize;
            counts[group] += 1;
            if code != previous {
                // Codes are numbered by first appearance: a code other than
                // the row before's must be a new group for the rows to be in runs.
                if group == seen {
                    run_start[group] = row;
                    seen += 1;
                } else {
                    in_runs = false;
                }
            }
            previous = code;
        }
        let bounds = if in_runs {
            run_start.iter().zip(counts.iter()).map(|(&start, &count)| (start, start + count)).collect()
        } else {
            let mut at = 0;
            counts
                .iter()
                .map(|&count| {
                    at += count;
                    (at - count, at)
                })
                .collect()
        };
        Codes { codes, in_runs, bounds }
    }

    /// The rows that have a group, by group, each group's in their order (a
    /// stable counting sort), and where each such row went in that order.
    pub fn order(&self) -> (Vec<u32>, Vec<u32>) {
        let mut next: Vec<u32> = self.bounds.iter().map(|&(begin, _)| begin as u32).collect();
        let total = self.bounds.last().map_or(0, |&(_, end)| end);
        let mut order = vec![0u32; total];
        let mut position = vec![0u32; self.codes.len()];
        for (row, &code) in self.codes.iter().enumerate() {
            if code >= 0 {
                let at = &mut next[code as usize];
                order[*at as usize] = row as u32;
                position[row] = *at;
                *at += 1;
            }
        }
        (order, position)
    }
}

/// The group codes of `rows` rows keyed by `keys` (each of `rows` values, or
/// one, which keys every row alike).
pub fn group_codes(keys: &[Series], rows: usize) -> PolarsResult<Codes> {
    polars_ensure!(
        rows <= i32::MAX as usize,
        ComputeError: "vossfilters.polars: by= takes at most {} rows, got {rows}", i32::MAX
    );
    let mut columns = Vec::with_capacity(keys.len());
    for key in keys {
        polars_ensure!(
            key.len() == rows || key.len() == 1,
            ShapeMismatch: "vossfilters.polars: by= key {:?} has {} values for {rows} rows", key.name(), key.len()
        );
        columns.push(if key.len() == rows { key.clone() } else { key.new_from_index(0, rows) });
    }
    if let [key] = columns.as_slice() {
        if let Some(codes) = small_integer_codes(key)? {
            return Ok(codes);
        }
    }
    hashed_codes(&columns, rows)
}

/// The codes of one key whose physical values are integers of a small
/// range (integers, categoricals, dates): a table indexed by value, in one
/// pass. None where the range is too wide for that.
fn small_integer_codes(key: &Series) -> PolarsResult<Option<Codes>> {
    let physical = key.to_physical_repr();
    if !physical.dtype().is_integer() {
        return Ok(None);
    }
    let wide = physical.cast(&DataType::Int64)?;
    let values = wide.i64()?;
    let (Some(low), Some(high)) = (values.min(), values.max()) else {
        return Ok(Some(Codes::new(vec![-1; key.len()], 0))); // every key null
    };
    let span = (high as i128 - low as i128) as u128;
    if span >= (4 * key.len() as u128).max(1 << 16) {
        return Ok(None);
    }
    let mut table = vec![-1i32; span as usize + 1];
    let mut codes = Vec::with_capacity(key.len());
    let mut groups = 0i32;
    let mut code_of = |value: i64| {
        let slot = &mut table[(value - low) as usize];
        if *slot < 0 {
            *slot = groups;
            groups += 1;
        }
        *slot
    };
    for chunk in values.downcast_iter() {
        let data = chunk.values().as_slice();
        match chunk.validity().filter(|valid| valid.unset_bits() > 0) {
            None => codes.extend(data.iter().map(|&v| code_of(v))),
            Some(valid) => codes.extend(data.iter().zip(valid.iter()).map(|(&v, ok)| if ok { code_of(v) } else { -1 })),
        }
    }
    Ok(Some(Codes::new(codes, groups as usize)))
}

/// The codes of any keys, through polars' own grouping (hashing; the groups
/// in the order of their first rows).
fn hashed_codes(columns: &[Series], rows: usize) -> PolarsResult<Codes> {
    let by: Vec<Column> = columns.iter().map(|key| key.clone().into_column()).collect();
    let frame = DataFrame::empty_with_height(rows);
    let grouped = frame.group_by_with_series(by, true, true)?;
    let groups = grouped.get_groups();
    let nulls: Vec<Option<Bitmap>> = columns.iter().map(|key| key.rechunk_validity()).collect();
    let null_at = |row: usize| nulls.iter().any(|valid| valid.as_ref().is_some_and(|valid| !valid.get_bit(row)));
    let mut codes = vec![-1i32; rows];
    let mut next = 0i32;
    for group in groups.iter() {
        if group.is_empty() || null_at(group.first() as usize) {
            continue; // a null key: its rows keep -1
        }
        match group {
            GroupsIndicator::Idx((_, rows)) => {
                for &row in rows.iter() {
                    codes[row as usize] = next;
                }
            }
            GroupsIndicator::Slice([first, len]) => codes[first as usize..(first + len) as usize].fill(next),
        }
        next += 1;
    }
    Ok(Codes::new(codes, next as usize))
}
